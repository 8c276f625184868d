import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  connectPusher,
  RawClient,
  recorder,
  serviceAuthoriser,
  signUp,
  subscribed,
} from './support/clients.mjs';
import { startService } from './support/service.mjs';

let service;
const open = [];
let owner;
let member;
let stranger;
let outsider;
let company;

async function connect(user) {
  const pusher = await connectPusher(service, serviceAuthoriser(service, user.token));
  open.push(pusher);
  return pusher;
}

async function api(user, method, path, body) {
  const answer = await user.request(method, path, body);
  const text = await answer.text();
  assert.ok(answer.ok, `${method} ${path} answered ${answer.status}: ${text}`);
  return JSON.parse(text);
}

async function createEnvironment(name, permission) {
  const created = await api(owner, 'POST', '/environment', {
    name,
    enterprise_id: company.id,
    permission,
  });
  return created.environment;
}

const grant = (environment, user, role) =>
  api(owner, 'POST', '/permission-environment', {
    environment_id: environment.id,
    user_id: user.id,
    permission: role,
  });

const environmentChannel = (environment) =>
  `private-enterprise.${company.id}.environment.${environment.id}`;

// Something for `user` on their own user channel: once it has arrived, everything published
// before it to that connection has arrived too, since a connection receives events in order.
async function barrier(user, userEvents) {
  await api(user, 'POST', '/user-language', { language: 'en' });
  await userEvents.next('user.preference.updated');
}

before(async () => {
  service = await startService();
  owner = await signUp(service, 'dona@example.com', 'Dona');
  member = await signUp(service, 'membro@example.com', 'Membro');
  stranger = await signUp(service, 'colega@example.com', 'Colega');
  outsider = await signUp(service, 'fora@example.com', 'Fora');
  company = await owner.createCompany('Acme');
  await outsider.createCompany('Outra');
  for (const user of [member, stranger]) {
    service.sql(
      `INSERT INTO enterprise_members (enterprise_id, user_id, role, created_at) ` +
        `VALUES (${company.id}, ${user.id}, 'member', '2026-01-01T00:00:00.000000Z')`,
    );
  }
  await createEnvironment('Reserva', 'public'); // deleting others never hits the last one
});
after(async () => {
  for (const pusher of open) pusher.disconnect();
  await service.stop();
});

describe('environment channels', () => {
  test('only people with a role there may join', async () => {
    const closed = await createEnvironment('Fechado', 'private');
    const shared = await createEnvironment('Aberto', 'public');
    await grant(closed, member, 'view');
    const cases = [
      ['a member of the private environment', member, closed, true],
      ['a company member without a role, private', stranger, closed, false],
      ['a company member without a role, public', stranger, shared, true],
      ['a member of another company, public', outsider, shared, false],
      ['a member of another company, private', outsider, closed, false],
    ];
    for (const [what, user, environment, allowed] of cases) {
      const authorise = serviceAuthoriser(service, user.token);
      const pusher = await connectPusher(service, authorise);
      open.push(pusher);
      const channelName = environmentChannel(environment);
      if (allowed) {
        await subscribed(pusher, channelName);
      } else {
        await assert.rejects(
          subscribed(pusher, channelName),
          (error) => error.detail.type === 'AuthError',
          what,
        );
        assert.equal(authorise.statuses[channelName], 403, what);
      }
    }
  });

  test('a change reaches the other members on the environment channel', async () => {
    const environment = await createEnvironment('Projeto', 'private');
    await grant(environment, member, 'view');
    const events = recorder(
      await subscribed(await connect(member), environmentChannel(environment)),
    );
    await api(owner, 'PUT', `/environment/${environment.id}`, { name: 'Projeto novo' });
    const { data } = await events.next('environment.updated');
    assert.equal(data.environment.id, environment.id);
    assert.equal(data.environment.name, 'Projeto novo');
    assert.ok(!('user_permission' in data.environment), "no one's own permission goes out");
  });

  test("a private environment's name never reaches the company channel", async () => {
    const events = recorder(
      await subscribed(await connect(stranger), `private-enterprise.${company.id}`),
    );
    const secret = await createEnvironment('Segredo', 'private');
    await api(owner, 'PUT', `/environment/${secret.id}`, { name: 'Segredo maior' });
    const shared = await createEnvironment('Aberto a todos', 'public');
    const created = [
      (await events.next('environment.created')).data,
      (await events.next('environment.created')).data,
    ];
    const updated = (await events.next('environment.updated')).data;
    assert.deepEqual(created[0], { environment: { id: secret.id } });
    assert.deepEqual(updated, { environment: { id: secret.id } });
    assert.equal(created[1].environment.name, 'Aberto a todos');
    assert.equal(created[1].environment.id, shared.id);
  });

  test('a removed member gets the permission event and then nothing more', async () => {
    const environment = await createEnvironment('Equipe', 'private');
    await grant(environment, member, 'edit');
    await grant(environment, stranger, 'view');
    const removed = await connect(member);
    const removedEvents = recorder(await subscribed(removed, environmentChannel(environment)));
    const removedUser = recorder(await subscribed(removed, `private-user.${member.id}`));
    const stayingEvents = recorder(
      await subscribed(await connect(stranger), environmentChannel(environment)),
    );

    await api(owner, 'POST', '/permission-environment/delete', {
      environment_id: environment.id,
      user_id: member.id,
    });
    const expected = { environment_id: environment.id, user_id: member.id, role_environment: null };
    assert.deepEqual((await removedEvents.next('environment.permission.updated')).data, expected);
    assert.deepEqual((await removedUser.next('environment.permission.updated')).data, expected);
    assert.deepEqual((await stayingEvents.next('environment.permission.updated')).data, expected);

    await api(owner, 'PUT', `/environment/${environment.id}`, { name: 'Equipe nova' });
    await stayingEvents.next('environment.updated');
    await barrier(member, removedUser);
    assert.deepEqual(removedEvents.names(), ['environment.permission.updated']);
  });

  test('made private, the company members without a role lose the channel; trashed, everyone', async () => {
    const environment = await createEnvironment('Mural', 'public');
    await grant(environment, member, 'comment');
    const implicit = await connect(stranger);
    const implicitEvents = recorder(await subscribed(implicit, environmentChannel(environment)));
    const implicitUser = recorder(await subscribed(implicit, `private-user.${stranger.id}`));
    const explicit = await connect(member);
    const explicitEvents = recorder(await subscribed(explicit, environmentChannel(environment)));
    const explicitUser = recorder(await subscribed(explicit, `private-user.${member.id}`));

    await api(owner, 'POST', '/environment/update-permission', {
      environment_id: environment.id,
      permission: 'private',
      only_member: 0,
    });
    const lost = { environment_id: environment.id, user_id: stranger.id, role_environment: null };
    assert.deepEqual((await implicitEvents.next('environment.permission.updated')).data, lost);
    assert.deepEqual((await implicitUser.next('environment.permission.updated')).data, lost);
    await explicitEvents.next('environment.updated');

    await api(owner, 'DELETE', `/environment/${environment.id}`);
    assert.deepEqual((await explicitEvents.next('environment.permission.updated')).data, {
      environment_id: environment.id,
      user_id: member.id,
      role_environment: null,
    });
    // Each was told about themselves only, and nothing reached the one already out.
    await barrier(member, explicitUser);
    await barrier(stranger, implicitUser);
    assert.deepEqual(explicitEvents.names(), [
      'environment.updated',
      'environment.permission.updated',
    ]);
    assert.deepEqual(implicitEvents.names(), ['environment.permission.updated']);
  });

  test('a withdrawn authorisation cannot be offered again', async () => {
    const environment = await createEnvironment('Cofre', 'private');
    await grant(environment, member, 'view');
    const channel = environmentChannel(environment);
    const raw = await RawClient.open(service);
    const socketId = await raw.socketId();
    const authorise = serviceAuthoriser(service, member.token);
    const record = await authorise({ socketId, channelName: channel });
    raw.send({ event: 'pusher:subscribe', data: { channel, ...record } });
    await raw.next('pusher_internal:subscription_succeeded');

    await api(owner, 'POST', '/permission-environment/delete', {
      environment_id: environment.id,
      user_id: member.id,
    });
    await raw.next('environment.permission.updated');
    raw.send({ event: 'pusher:subscribe', data: { channel, ...record } });
    const refused = await raw.next('pusher:subscription_error');
    assert.equal(refused.channel, channel);
    // And the service gives no new one.
    await authorise({ socketId, channelName: channel });
    assert.equal(authorise.statuses[channel], 403);
    raw.close();
  });
});
