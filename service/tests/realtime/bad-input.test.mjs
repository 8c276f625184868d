import assert from 'node:assert/strict';
import { createConnection } from 'node:net';
import { after, before, test } from 'node:test';
import {
  connectPusher,
  publisher,
  RawClient,
  recorder,
  sign,
  subscribed,
} from './support/clients.mjs';
import { startService, within } from './support/service.mjs';

let service;
let bystander;
let bystanderEvents;

before(async () => {
  service = await startService();
  bystander = await connectPusher(service);
  bystanderEvents = recorder(await subscribed(bystander, 'bystanders'));
});

after(async () => {
  // Whatever the others sent, the bystander is still served.
  await publisher(service).trigger('bystanders', 'still.here', { ok: true });
  assert.deepEqual((await bystanderEvents.next('still.here')).data, { ok: true });
  bystander.disconnect();
  await service.stop();
});

test('malformed and unknown messages are answered with pusher:error', async () => {
  const client = await RawClient.open(service);
  await client.socketId();
  const cases = [
    '{not json',
    '[1,2,3]',
    '"text"',
    '{"data":{}}',
    '{"event":"no-such-event"}',
    '{"event":"pusher:subscribe","data":{"channel":"has space"}}',
    '['.repeat(10000) + ']'.repeat(10000),
  ];
  for (const text of cases) {
    client.send(text);
    const error = await client.next('pusher:error');
    assert.ok(error.data.message, text);
  }
  await client.roundTrip();
  client.close();
});

test('subscribing twice answers twice; unsubscribing from an unknown channel is harmless', async () => {
  const client = await RawClient.open(service);
  await client.socketId();
  for (let round = 0; round < 2; round += 1) {
    client.send({ event: 'pusher:subscribe', data: { channel: 'twice' } });
    assert.equal((await client.next('pusher_internal:subscription_succeeded')).channel, 'twice');
  }
  client.send({ event: 'pusher:unsubscribe', data: { channel: 'never-joined' } });
  await client.roundTrip();
  assert.deepEqual(client.messages, []);
  // Subscribed once: one event arrives once.
  await publisher(service).trigger('twice', 'once', {});
  await client.next('once');
  await client.roundTrip();
  assert.deepEqual(client.messages, []);
  client.close();
});

test('oversized client events are refused and the connection goes on', async () => {
  const client = await RawClient.open(service);
  const socketId = await client.socketId();
  client.send({
    event: 'pusher:subscribe',
    data: { channel: 'private-big', auth: sign(service, socketId, 'private-big') },
  });
  await client.next('pusher_internal:subscription_succeeded');
  client.send({ event: 'client-big', channel: 'private-big', data: 'x'.repeat(10 * 1024 + 1) });
  assert.match((await client.next('pusher:error')).data.message, /10 KB/);
  await client.roundTrip();
  client.close();
});

test('a private subscription signed for another socket is refused', async () => {
  const client = await RawClient.open(service);
  await client.socketId();
  client.send({
    event: 'pusher:subscribe',
    data: { channel: 'private-x', auth: sign(service, '1.1', 'private-x') },
  });
  const refusal = await client.next('pusher:subscription_error');
  assert.equal(refusal.channel, 'private-x');
  assert.equal(refusal.data.type, 'AuthError');
  assert.equal(refusal.data.code, 4009);
  client.close();
});

test('messages the protocol does not carry close the connection', async () => {
  const cases = [
    [
      'a binary message',
      (client) => client.socket.send(Buffer.from([1, 2, 3]), { binary: true }),
      1003,
    ],
    ['a message over the size limit', (client) => client.send('x'.repeat(64 * 1024)), 1009],
    [
      'text that is not UTF-8',
      (client) => client.socket.send(Buffer.from([0x7b, 0xff, 0x7d]), { binary: false }),
      1007,
    ],
    [
      // ws refuses to send such a code, so the frame goes out by hand (masked with zeros).
      'a close frame with code 999',
      (client) => client.socket._socket.write(Buffer.from([0x88, 0x82, 0, 0, 0, 0, 0x03, 0xe7])),
      1002,
    ],
  ];
  for (const [name, misbehave, code] of cases) {
    const client = await RawClient.open(service);
    await client.socketId();
    misbehave(client);
    assert.equal((await client.closedWithin()).code, code, name);
  }
});

// An unmasked client frame, which no WebSocket library sends, over a bare TCP connection.
test('an unmasked frame is a protocol error', async () => {
  const socket = createConnection({ host: '127.0.0.1', port: service.port });
  const received = [];
  let buffered = Buffer.alloc(0);
  const closeFrame = within(
    new Promise((resolve) => {
      socket.on('data', (chunk) => {
        buffered = Buffer.concat([buffered, chunk]);
        received.push(chunk);
        const text = buffered.toString('latin1');
        const headerEnd = text.indexOf('\r\n\r\n');
        if (headerEnd < 0) return;
        let offset = headerEnd + 4;
        while (offset + 2 <= buffered.length) {
          const opcode = buffered[offset] & 0x0f;
          const length = buffered[offset + 1] & 0x7f;
          if (offset + 2 + length > buffered.length) return;
          if (opcode === 0x8) resolve(buffered.readUInt16BE(offset + 2));
          offset += 2 + length;
        }
      });
    }),
    5000,
    'a close frame',
  );
  socket.write(
    `GET /app/${service.key}?protocol=7 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n` +
      'Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n',
  );
  const ping = Buffer.from('{"event":"pusher:ping","data":{}}');
  socket.write(Buffer.concat([Buffer.from([0x81, ping.length]), ping]));
  assert.equal(await closeFrame, 1002);
  assert.match(
    Buffer.concat(received).toString('latin1'),
    /^HTTP\/1\.1 101 .*\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK\+xOo=\r\n/s,
  );
  socket.destroy();
});

test('a handshake without a WebSocket version is refused', async () => {
  const answer = await new Promise((resolve, reject) => {
    const socket = createConnection({ host: '127.0.0.1', port: service.port });
    let text = '';
    socket.on('data', (chunk) => {
      text += chunk.toString();
    });
    socket.on('end', () => resolve(text));
    socket.on('error', reject);
    socket.write(
      `GET /app/${service.key} HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: abc=\r\n\r\n`,
    );
  });
  assert.match(answer, /^HTTP\/1\.1 426 /);
});

test('a subscriber that stops reading is closed with 4100 while the others are served', async () => {
  const join = async () => {
    const client = await RawClient.open(service);
    await client.socketId();
    client.send({ event: 'pusher:subscribe', data: { channel: 'firehose' } });
    await client.next('pusher_internal:subscription_succeeded');
    return client;
  };
  const slow = await join();
  const steady = await join();
  slow.socket._socket.pause();
  // About 8 MB: more than the socket buffers and the 1 MB the service queues per connection.
  const data = 'x'.repeat(10 * 1024 - 100);
  const batch = Array.from({ length: 10 }, () => ({ channel: 'firehose', name: 'load', data }));
  for (let round = 0; round < 80; round += 1) await publisher(service).triggerBatch(batch);
  await publisher(service).trigger('firehose', 'done', {});
  await steady.next('done');
  assert.equal(steady.messages.filter((message) => message.event === 'load').length, 800);
  slow.socket._socket.resume();
  assert.equal((await slow.closedWithin()).code, 4100);
  steady.close();
});
