// A share of the benchmark's subscribers, on its own thread so that reading 1,000 sockets is
// spread over the machine like separate clients would be. Talks to bench.mjs by messages:
//   in:  {open: {url, count, channel}} | {phase: 'latency' | 'throughput'} | {collect: true} | {close: true}
//   out: {opened} | {done: seq} (throughput: every socket here has the event) | {samples, lost}
import { parentPort } from 'node:worker_threads';
import WebSocket from 'ws';

const clock = () => performance.timeOrigin + performance.now();
let sockets = [];
let phase = 'idle';
let samples = new Float64Array(1 << 16);
let sampleCount = 0;
const counts = new Map();
let lost = 0;
let closing = false;

function record(latency) {
  if (sampleCount === samples.length) {
    const grown = new Float64Array(samples.length * 2);
    grown.set(samples);
    samples = grown;
  }
  samples[sampleCount++] = latency;
}

// Event payloads are {"s": sequence, "t": sent at}; read without parsing the whole message.
function onEvent(text, arrived) {
  const at = text.indexOf('\\"s\\":');
  if (at < 0) return false;
  const seq = parseInt(text.slice(at + 6), 10);
  if (phase === 'latency') {
    record(arrived - parseFloat(text.slice(text.indexOf('\\"t\\":') + 6)));
  } else if (phase === 'throughput') {
    const count = (counts.get(seq) ?? 0) + 1;
    if (count === sockets.length) {
      counts.delete(seq);
      parentPort.postMessage({ done: seq });
    } else {
      counts.set(seq, count);
    }
  }
  return true;
}

function openOne(url, channel) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(url, { perMessageDeflate: false });
    const timer = setTimeout(() => reject(new Error('a subscriber did not subscribe')), 20000);
    socket.on('error', reject);
    socket.on('close', () => {
      if (!closing) lost += 1;
    });
    socket.on('message', (raw) => {
      const arrived = clock();
      const text = raw.toString();
      if (onEvent(text, arrived)) return;
      if (text.includes('pusher:connection_established')) {
        socket.send(JSON.stringify({ event: 'pusher:subscribe', data: { channel } }));
      } else if (text.includes('subscription_succeeded')) {
        clearTimeout(timer);
        resolve(socket);
      } else if (text.includes('pusher:ping')) {
        socket.send('{"event":"pusher:pong","data":{}}');
      }
    });
  });
}

parentPort.on('message', async (message) => {
  if (message.open) {
    const { url, count, channel } = message.open;
    for (let start = 0; start < count; start += 100) {
      const opening = [];
      for (let i = start; i < Math.min(count, start + 100); i += 1)
        opening.push(openOne(url, channel));
      sockets.push(...(await Promise.all(opening)));
    }
    parentPort.postMessage({ opened: sockets.length });
  } else if (message.phase) {
    phase = message.phase;
    sampleCount = 0;
    counts.clear();
  } else if (message.collect) {
    const taken = samples.slice(0, sampleCount);
    parentPort.postMessage({ samples: taken, lost }, [taken.buffer]);
  } else if (message.close) {
    closing = true;
    for (const socket of sockets) socket.terminate();
    sockets = [];
    parentPort.close();
  }
});
