import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  connectPusher,
  localAuthoriser,
  publisher,
  recorder,
  serviceAuthoriser,
  signUp,
  subscribed,
} from './support/clients.mjs';
import { startService } from './support/service.mjs';

let service;
const open = [];

async function connect(authorise) {
  const pusher = await connectPusher(service, authorise);
  open.push(pusher);
  return pusher;
}

// Publishes a marker after `action` and waits for it on `channel`: anything the action sent
// to that connection has arrived by then, since a connection receives events in order.
async function settle(channelRecorder, channelName) {
  await publisher(service).trigger(channelName, 'marker', {});
  await channelRecorder.next('marker');
}

before(async () => {
  service = await startService();
});
after(async () => {
  for (const pusher of open) pusher.disconnect();
  await service.stop();
});

describe('public channels and the events API', () => {
  test('an event published through the API reaches every subscriber', async () => {
    const first = recorder(await subscribed(await connect(), 'updates'));
    const second = recorder(await subscribed(await connect(), 'updates'));
    const answer = await publisher(service).trigger(['updates', 'elsewhere'], 'item.changed', {
      id: 5,
    });
    assert.equal(answer.status, 200);
    assert.deepEqual((await first.next('item.changed')).data, { id: 5 });
    assert.deepEqual((await second.next('item.changed')).data, { id: 5 });
  });

  test('a batch publishes each of its events', async () => {
    const room = recorder(await subscribed(await connect(), 'batch-room'));
    await publisher(service).triggerBatch([
      { channel: 'batch-room', name: 'one', data: { n: 1 } },
      { channel: 'batch-room', name: 'two', data: 'plain text' },
    ]);
    assert.deepEqual((await room.next('one')).data, { n: 1 });
    assert.equal((await room.next('two')).data, 'plain text');
  });

  test('the requester socket is left out', async () => {
    const sender = await connect();
    const senderEvents = recorder(await subscribed(sender, 'shared'));
    const other = recorder(await subscribed(await connect(), 'shared'));
    await publisher(service).trigger(
      'shared',
      'saved',
      { by: 'sender' },
      { socket_id: sender.connection.socket_id },
    );
    await other.next('saved');
    await settle(senderEvents, 'shared');
    assert.deepEqual(senderEvents.names(), ['marker']);
  });

  test('requests that are not signed right are refused', async () => {
    const cases = [
      ['other secret', publisher(service, { secret: 'f'.repeat(64) }), 401],
      ['other key', publisher(service, { key: 'otherkey' }), 401],
      ['other application', publisher(service, { appId: 'other' }), 404],
    ];
    for (const [name, client, status] of cases) {
      await assert.rejects(
        client.trigger('updates', 'x', {}),
        (error) => error.status === status,
        name,
      );
    }
    await assert.rejects(
      publisher(service).trigger('updates', 'x', 'y'.repeat(10 * 1024 + 1)),
      (error) => error.status === 413,
    );
    // What the publisher library would not send, signed all the same.
    const bodies = [
      { name: 'x', channels: ['bad channel'], data: '{}' },
      { name: 'x', channels: [], data: '{}' },
      { name: '', channels: ['updates'], data: '{}' },
      { name: 'x', channels: ['updates'], data: '{}', socket_id: 'not-a-socket' },
    ];
    for (const body of bodies) {
      await assert.rejects(
        publisher(service).post({ path: '/events', body }),
        (error) => error.status === 400,
        JSON.stringify(body),
      );
    }
  });
});

describe('authorisation through /broadcasting/auth', () => {
  let ana;
  let bia;
  let anaCompany;
  let biaCompany;
  before(async () => {
    ana = await signUp(service, 'ana@example.com', 'Ana');
    bia = await signUp(service, 'bia@example.com', 'Bia');
    anaCompany = await ana.createCompany('Acme');
    biaCompany = await bia.createCompany('Beta');
  });

  test("a user joins her own channels and no one else's", async () => {
    const authorise = serviceAuthoriser(service, ana.token);
    const pusher = await connect(authorise);
    const allowed = [
      `private-user.${ana.id}`,
      `private-enterprise.${anaCompany.id}`,
      `presence-enterprise.${anaCompany.id}`,
      `private-enterprise.${anaCompany.id}.user.${ana.id}`,
    ];
    const refused = [
      `private-user.${bia.id}`,
      `private-enterprise.${biaCompany.id}`,
      `presence-enterprise.${biaCompany.id}`,
      `private-enterprise.${anaCompany.id}.user.${bia.id}`,
      `private-enterprise.${biaCompany.id}.user.${ana.id}`,
      `private-enterprise.${anaCompany.id}.environment.1`,
    ];
    for (const channel of allowed) await subscribed(pusher, channel);
    for (const channel of refused) {
      await assert.rejects(
        subscribed(pusher, channel),
        (error) => error.detail.type === 'AuthError',
        channel,
      );
      assert.equal(authorise.statuses[channel], 403, channel);
    }
  });

  test('without a valid token nothing is authorised', async () => {
    for (const token of [null, 'not-a-token']) {
      const authorise = serviceAuthoriser(service, token);
      const pusher = await connect(authorise);
      await assert.rejects(
        subscribed(pusher, `private-user.${ana.id}`),
        (error) => error.detail.type === 'AuthError',
      );
      assert.equal(authorise.statuses[`private-user.${ana.id}`], 401);
    }
  });

  test('the presence record names the user and her status', async () => {
    const pusher = await connect(serviceAuthoriser(service, ana.token));
    const channel = await subscribed(pusher, `presence-enterprise.${anaCompany.id}`);
    assert.equal(channel.members.count, 1);
    assert.equal(channel.members.me.id, String(ana.id));
    assert.equal(channel.members.me.info.name, 'Ana');
    assert.ok('status' in channel.members.me.info);
    assert.ok('away_type' in channel.members.me.info);
  });

  test('an authorisation cannot be reused by another connection or forged', async () => {
    const owner = await connect();
    const record = await serviceAuthoriser(
      service,
      ana.token,
    )({
      socketId: owner.connection.socket_id,
      channelName: `private-user.${ana.id}`,
    });
    const cases = [
      ["another connection's record", () => record],
      ['a forged signature', () => ({ auth: `${service.key}:${'0'.repeat(64)}` })],
      ['signed with another secret', localAuthoriser({ ...service, secret: 'f'.repeat(64) })],
    ];
    for (const [name, authorise] of cases) {
      const thief = await connect(authorise);
      await assert.rejects(
        subscribed(thief, `private-user.${ana.id}`),
        (error) => error.detail.type === 'AuthError',
        name,
      );
    }
  });

  test("a preference change reaches the user's other connections only", async () => {
    const here = await connect(serviceAuthoriser(service, ana.token));
    const there = await connect(serviceAuthoriser(service, ana.token));
    const channelName = `private-user.${ana.id}`;
    const hereEvents = recorder(await subscribed(here, channelName));
    const thereEvents = recorder(await subscribed(there, channelName));
    const answer = await ana.call(
      '/user-theme',
      { theme: 'dark' },
      { 'X-Socket-ID': here.connection.socket_id },
    );
    assert.equal(answer.status, 200);
    const { data } = await thereEvents.next('user.preference.updated');
    assert.deepEqual(data, { data: { type: 'theme', value: 'dark' } });
    await settle(hereEvents, channelName);
    assert.deepEqual(hereEvents.names(), ['marker']);
  });
});

describe('the status of a page that reloads', () => {
  // The old page's unload disconnect, then the new page's presence authorisation, then its first
  // heartbeat: the order a reload of the only tab produces.
  test('the heartbeat answers the status; other sockets hear it, the page does not', async () => {
    const carla = await signUp(service, 'carla@example.com', 'Carla');
    const company = await carla.createCompany('Recarga');
    const companyChannel = `private-enterprise.${company.id}`;
    const heartbeat = (headers = {}) =>
      carla.call(
        '/presence/heartbeat',
        { connection_id: 'tab-1', device: 'web', state: 'active' },
        headers,
      );
    assert.equal((await heartbeat()).status, 200);
    const watcher = recorder(
      await subscribed(await connect(serviceAuthoriser(service, carla.token)), companyChannel),
    );

    assert.equal((await carla.call('/presence/disconnect', { connection_id: 'tab-1' })).status, 200);
    assert.equal((await watcher.next('toggle.user.status')).data.status, 'offline');

    const page = await connect(serviceAuthoriser(service, carla.token));
    const presence = await subscribed(page, `presence-enterprise.${company.id}`);
    assert.equal(presence.members.me.info.status, 'offline');
    const pageEvents = recorder(await subscribed(page, companyChannel));

    const answer = await heartbeat({ 'X-Socket-ID': page.connection.socket_id });
    assert.equal(answer.status, 200);
    const { status, away_type } = await answer.json();
    assert.deepEqual({ status, away_type }, { status: 'online', away_type: null });
    const announced = await watcher.next('toggle.user.status');
    assert.deepEqual(
      { status: announced.data.status, user_id: announced.data.user_id },
      { status: 'online', user_id: carla.id },
    );
    await settle(pageEvents, companyChannel);
    assert.deepEqual(pageEvents.names(), ['marker']);
  });
});

describe('presence', () => {
  test('members are added and removed once per user, whatever their connections', async () => {
    const users = {
      ana: { user_id: '7', user_info: { name: 'Ana' } },
      bia: { user_id: '9', user_info: { name: 'Bia' } },
    };
    const as = (user) => localAuthoriser(service, () => user);
    const channelName = 'presence-room';
    const observer = await subscribed(await connect(as(users.bia)), channelName);
    const seen = recorder(observer);

    const anaHere = await connect(as(users.ana));
    const anaThere = await connect(as(users.ana));
    const first = await subscribed(anaHere, channelName);
    const added = await seen.next('pusher:member_added');
    assert.deepEqual(added.data, { id: '7', info: { name: 'Ana' } });
    assert.equal(first.members.count, 2);

    const second = await subscribed(anaThere, channelName);
    assert.equal(second.members.count, 2);
    await settle(seen, channelName);
    anaHere.disconnect();
    await settle(seen, channelName);
    assert.equal(observer.members.count, 2);
    assert.deepEqual(
      seen.events.filter((e) => e.event.startsWith('pusher:member')).map((e) => e.event),
      ['pusher:member_added'],
    );

    anaThere.unsubscribe(channelName);
    const removed = await seen.next('pusher:member_removed');
    assert.equal(removed.data.id, '7');
    assert.equal(observer.members.count, 1);
  });
});

describe('client events', () => {
  const as = (id) =>
    localAuthoriser(service, (channel) =>
      channel.startsWith('presence-') ? { user_id: id } : null,
    );

  test('reach the other subscribers, never the sender', async () => {
    for (const channelName of ['private-chat', 'presence-chat']) {
      const sender = await connect(as('7'));
      const receiver = await connect(as('9'));
      const senderChannel = await subscribed(sender, channelName);
      const senderEvents = recorder(senderChannel);
      const receiverChannel = await subscribed(receiver, channelName);
      const received = new Promise((resolve) =>
        receiverChannel.bind('client-typing', (data, metadata) => resolve({ data, metadata })),
      );
      assert.equal(senderChannel.trigger('client-typing', { typing: true }), true);
      const { data, metadata } = await received;
      assert.deepEqual(data, { typing: true });
      assert.equal(metadata?.user_id, channelName.startsWith('presence-') ? '7' : undefined);
      await settle(senderEvents, channelName);
      assert.deepEqual(senderEvents.names(), ['marker'], channelName);
    }
  });

  test('are refused on public channels', async () => {
    const sender = await connect();
    const receiverEvents = recorder(await subscribed(await connect(), 'lobby'));
    const senderChannel = await subscribed(sender, 'lobby');
    const refused = new Promise((resolve) => sender.connection.bind('error', resolve));
    senderChannel.trigger('client-typing', {});
    const error = await refused;
    assert.equal(error.type, 'PusherError');
    await settle(receiverEvents, 'lobby');
    assert.deepEqual(receiverEvents.names(), ['marker']);
  });
});
