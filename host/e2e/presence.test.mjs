import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { after, describe, it } from 'node:test';

import { closeHost, launchHost, waitForServiceState } from './harness.mjs';
import { waitFor } from './webdriver.mjs';

const PRESENCE =
  'HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: text/plain\r\n' +
  'Content-Length: 2\r\n\r\nok';

// Sends `request` to 127.0.0.1:49200 and collects what comes back until the connection ends.
function probe(request) {
  return new Promise((resolve) => {
    const chunks = [];
    const socket = connect(49200, '127.0.0.1', () => {
      if (request) socket.write(request);
    });
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', (error) => {
      if (chunks.length === 0) resolve({ error: error.code });
    });
    socket.on('close', () => resolve({ text: Buffer.concat(chunks).toString('latin1') }));
  });
}

describe('the presence responder', () => {
  const hosts = [];
  after(async () => {
    for (const host of hosts) await closeHost(host);
  });

  it('answers every probe with the same 98 bytes while the host runs', async () => {
    const first = await launchHost();
    hosts.push(first);
    await waitForServiceState(first.session, 'reachable');
    await waitFor('the responder', async () => (await probe('')).text === PRESENCE);
    assert.equal(Buffer.byteLength(PRESENCE), 98);
    for (const request of ['', 'GET /ping HTTP/1.1\r\nHost: 127.0.0.1:49200\r\n\r\n', 'nonsense\n']) {
      assert.deepEqual(await probe(request), { text: PRESENCE });
    }
    // What a browser copy of the client does: a cross-origin GET of /ping.
    const seen = await first.session.executeAsync(async () => {
      const res = await fetch('http://127.0.0.1:49200/ping');
      return [res.status, await res.text()];
    });
    assert.deepEqual(seen.value, [200, 'ok']);
  });

  it('leaves a second copy running without a responder while the first keeps answering', async () => {
    const second = await launchHost();
    hosts.push(second);
    await waitForServiceState(second.session, 'reachable');
    assert.deepEqual(await probe('GET /ping HTTP/1.1\r\n\r\n'), { text: PRESENCE });

    // The first copy held the port: once it is gone nobody answers, so the second never bound it.
    const first = hosts.shift();
    await closeHost(first);
    await waitFor('the first copy to release the port', async () => (await probe('')).error);
    assert.deepEqual(await probe(''), { error: 'ECONNREFUSED' });
    await waitForServiceState(second.session, 'reachable');
  });
});
