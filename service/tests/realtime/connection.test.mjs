import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { connectPusher, RawClient } from './support/clients.mjs';
import { delay, startService } from './support/service.mjs';

describe('connection', () => {
  let service;
  before(async () => {
    service = await startService();
  });
  after(() => service.stop());

  test('pusher-js connects and each connection gets its own socket id', async () => {
    const first = await connectPusher(service);
    const second = await connectPusher(service);
    try {
      assert.equal(first.connection.state, 'connected');
      assert.match(first.connection.socket_id, /^\d+\.\d+$/);
      assert.notEqual(first.connection.socket_id, second.connection.socket_id);
    } finally {
      first.disconnect();
      second.disconnect();
    }
  });

  test('the greeting carries the socket id and the activity timeout', async () => {
    const client = await RawClient.open(service);
    const greeting = await client.next('pusher:connection_established');
    assert.match(greeting.data.socket_id, /^\d+\.\d+$/);
    assert.equal(greeting.data.activity_timeout, 120);
    await client.roundTrip();
    client.close();
  });

  test('an unknown application key is refused with 4001', async () => {
    const client = await RawClient.open(service, 'not-our-key');
    const error = await client.next('pusher:error');
    assert.equal(error.data.code, 4001);
    assert.equal((await client.closedWithin()).code, 4001);
  });

  test('an unsupported protocol version is refused with 4007', async () => {
    const { default: WebSocket } = await import('ws');
    const socket = new WebSocket(`ws://127.0.0.1:${service.port}/app/${service.key}?protocol=3`);
    const client = new RawClient(socket);
    assert.equal((await client.closedWithin()).code, 4007);
  });

  test('a plain GET of the endpoint is not a WebSocket', async () => {
    const answer = await fetch(`${service.url}/app/${service.key}`);
    assert.equal(answer.status, 404);
  });
});

describe('heartbeat', () => {
  let service;
  before(async () => {
    // Pinged after two silent seconds, closed two more seconds later.
    service = await startService(['--realtime-activity-timeout', '2']);
  });
  after(() => service.stop());

  test('a client that answers pings stays connected', async () => {
    const client = await RawClient.open(service);
    await client.socketId();
    for (let round = 0; round < 3; round += 1) {
      await client.next('pusher:ping');
      client.send({ event: 'pusher:pong', data: {} });
    }
    await client.roundTrip();
    client.close();
  });

  test('a client that never answers is closed with 4201', async () => {
    const client = await RawClient.open(service);
    await client.socketId();
    await client.next('pusher:ping');
    const closed = await client.closedWithin(8000);
    assert.equal(closed.code, 4201);
  });

  test('pusher-js keeps its connection through quiet periods', async () => {
    const pusher = await connectPusher(service);
    const socketId = pusher.connection.socket_id;
    const states = [];
    pusher.connection.bind('state_change', ({ current }) => states.push(current));
    await delay(5000);
    assert.equal(pusher.connection.state, 'connected');
    assert.equal(pusher.connection.socket_id, socketId);
    assert.deepEqual(states, []);
    pusher.disconnect();
  });
});
