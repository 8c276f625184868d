// Fan-out benchmark: N WebSocket subscribers on one public channel over loopback, events
// published through the HTTP events API. Runs the same load against tovu-service and soketi
// and prints tovu's ratios to soketi.
//
//   (a) fixed rate: RATE events/s, delivery latency p50/p99 (publish call to arrival, on one
//       clock: publisher and subscribers share this process);
//   (b) as fast as the server accepts: batches of 10 events, at most WINDOW events not yet
//       delivered to every subscriber, deliveries per second;
//   memory: the server's resident set with the subscribers connected, and its peak.
//
// Both servers run at once with their subscribers connected, and the measurements alternate
// between them in ROUNDS slices of SECONDS/ROUNDS each, so that whatever else the machine is
// doing falls on both alike.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { Agent } from 'node:http';
import { createServer } from 'node:net';
import { Worker } from 'node:worker_threads';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import Pusher from 'pusher';

const HERE = dirname(fileURLToPath(import.meta.url));
const number = (name, fallback) => Number(process.env[name] ?? fallback);
const SUBSCRIBERS = number('BENCH_SUBSCRIBERS', 1000);
const RATE = number('BENCH_RATE', 10);
const SECONDS = number('BENCH_SECONDS', 10);
const WINDOW = number('BENCH_WINDOW', 64);
const BATCH = 10;
const ROUNDS = number('BENCH_ROUNDS', 5);
const WORKERS = number('BENCH_WORKERS', 2);
const SERVICE_BIN = process.env.TOVU_SERVICE_BIN || join(HERE, '../../build/bin/tovu-service');
const CHANNEL = 'bench';
const now = () => performance.now();
// Comparable across threads: the subscribers' workers stamp arrivals with it.
const clock = () => performance.timeOrigin + performance.now();
const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

function within(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

async function waitFor(check, ms, what) {
  const deadline = now() + ms;
  while (now() < deadline) {
    if (await check().catch(() => false)) return;
    await delay(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// CPU seconds a process has used.
function cpuOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// Resident and peak memory of a process and its children, in MiB.
function memoryOf(pid) {
  const tree = new Set([pid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry) || tree.has(Number(entry))) continue;
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
        const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        if (tree.has(ppid)) {
          tree.add(Number(entry));
          grown = true;
        }
      } catch {
        // the process is gone
      }
    }
  }
  let rss = 0;
  let peak = 0;
  for (const id of tree) {
    try {
      const status = readFileSync(`/proc/${id}/status`, 'utf8');
      rss += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
      peak += Number(/VmHWM:\s+(\d+)/.exec(status)?.[1] ?? 0);
    } catch {
      // the process is gone
    }
  }
  return { rss: rss / 1024, peak: peak / 1024 };
}

async function startTovu() {
  const port = await freePort();
  const dataDir = mkdtempSync(join(tmpdir(), 'tovu-bench-'));
  const child = spawn(
    SERVICE_BIN,
    ['--listen', `127.0.0.1:${port}`, '--data-dir', dataDir, '--threads', '2'],
    { stdio: ['ignore', 'ignore', 'ignore'] },
  );
  const healthy = async () => (await fetch(`http://127.0.0.1:${port}/api/health`)).ok;
  await waitFor(healthy, 20000, 'tovu-service');
  return {
    name: 'tovu',
    child,
    port,
    app: {
      appId: 'tovu',
      key: 'aYz40Qj0ALnVdOoVHccwivPTuXKyLIe8JH5Zj9OlgIwCiDudJ2cAzCgQ798gmRzCQslHRPgiqwlI5GqjVJRTK3',
      secret: readFileSync(join(dataDir, 'realtime-secret'), 'utf8').trim(),
    },
    cleanup: () => rmSync(dataDir, { recursive: true, force: true }),
  };
}

async function startSoketi() {
  const port = await freePort();
  const metricsPort = await freePort();
  const child = spawn(
    process.execPath,
    [join(HERE, 'node_modules/@soketi/soketi/bin/server.js'), 'start'],
    {
      stdio: ['ignore', 'ignore', 'ignore'],
      env: {
        ...process.env,
        SOKETI_HOST: '127.0.0.1',
        SOKETI_PORT: String(port),
        SOKETI_METRICS_HOST: '127.0.0.1',
        SOKETI_METRICS_SERVER_PORT: String(metricsPort),
      },
    },
  );
  const listening = async () => (await fetch(`http://127.0.0.1:${port}/`)).ok;
  await waitFor(listening, 30000, 'soketi');
  return {
    name: 'soketi',
    child,
    port,
    app: { appId: 'app-id', key: 'app-key', secret: 'app-secret' },
    cleanup: () => {},
  };
}

async function stop(server) {
  if (server.child.exitCode === null) {
    const exited = new Promise((resolve) => server.child.once('exit', resolve));
    server.child.kill('SIGTERM');
    await Promise.race([exited, delay(5000)]);
    if (server.child.exitCode === null) server.child.kill('SIGKILL');
  }
  server.cleanup();
}

// The subscribers, spread over worker threads like separate clients.
class Subscribers {
  constructor(server) {
    this.server = server;
    this.workers = [];
    this.onDone = () => {};
  }

  async open() {
    const url = `ws://127.0.0.1:${this.server.port}/app/${this.server.app.key}?protocol=7&client=js&version=8.4.0`;
    const opened = [];
    for (let i = 0; i < WORKERS; i += 1) {
      const count = Math.floor(SUBSCRIBERS / WORKERS) + (i < SUBSCRIBERS % WORKERS ? 1 : 0);
      const worker = new Worker(join(HERE, 'subscriber-worker.mjs'));
      worker.unref();
      this.workers.push(worker);
      worker.on('message', (message) => {
        if (message.done !== undefined) this.onDone(message.done);
      });
      opened.push(this.reply(worker, 'opened', { open: { url, count, channel: CHANNEL } }));
    }
    await within(Promise.all(opened), 60000, 'the subscribers');
  }

  reply(worker, key, message) {
    return new Promise((resolve, reject) => {
      const listener = (answer) => {
        if (answer[key] === undefined) return;
        worker.off('message', listener);
        resolve(answer);
      };
      worker.on('message', listener);
      worker.once('error', reject);
      worker.postMessage(message);
    });
  }

  phase(name) {
    for (const worker of this.workers) worker.postMessage({ phase: name });
  }

  async collect() {
    const answers = await within(
      Promise.all(this.workers.map((worker) => this.reply(worker, 'samples', { collect: true }))),
      10000,
      'latency samples',
    );
    const all = new Float64Array(answers.reduce((sum, answer) => sum + answer.samples.length, 0));
    let offset = 0;
    for (const answer of answers) {
      all.set(answer.samples, offset);
      offset += answer.samples.length;
    }
    return { samples: all, lost: answers.reduce((sum, answer) => sum + answer.lost, 0) };
  }

  close() {
    for (const worker of this.workers) worker.postMessage({ close: true });
  }
}

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// One server under load: its publisher, its subscribers and what was measured.
class Target {
  constructor(server) {
    this.server = server;
    this.agent = new Agent({ keepAlive: true, maxSockets: WINDOW });
    this.publisher = new Pusher({
      ...server.app,
      host: '127.0.0.1',
      port: String(server.port),
      useTLS: false,
      agent: this.agent,
    });
    this.subscribers = new Subscribers(server);
    this.latencies = [];
    this.expected = 0;
    this.fixedCpu = 0;
    this.completed = 0;
    this.burstSeconds = 0;
    this.serverCpu = 0;
    this.failures = 0;
    this.nextSeq = 0;
  }

  async open() {
    await this.subscribers.open();
  }

  // RATE events/s for `seconds`; latencies collected from the subscribers afterwards.
  async fixedRate(seconds) {
    this.subscribers.phase('latency');
    const cpuBefore = cpuOf(this.server.child.pid);
    const total = Math.ceil(RATE * seconds);
    const began = now();
    const publishes = [];
    for (let i = 0; i < total && now() - began < seconds * 3000; i += 1) {
      const wait = began + (i * 1000) / RATE - now();
      if (wait > 0) await delay(wait);
      publishes.push(this.publisher.trigger(CHANNEL, 'tick', { s: this.nextSeq++, t: clock() }));
    }
    await Promise.all(publishes);
    const expected = publishes.length * SUBSCRIBERS;
    let collected = await this.subscribers.collect();
    for (let tries = 0; collected.samples.length < expected && tries < 20; tries += 1) {
      await delay(250);
      collected = await this.subscribers.collect();
    }
    this.latencies.push(collected.samples);
    this.expected += expected;
    this.fixedCpu += cpuOf(this.server.child.pid) - cpuBefore;
  }

  // As many events as the server takes for `seconds`, WINDOW at most in flight.
  async burst(seconds) {
    const reports = new Map();
    let completed = 0;
    let wake = null;
    this.subscribers.onDone = (seq) => {
      const count = (reports.get(seq) ?? 0) + 1;
      if (count === this.subscribers.workers.length) {
        reports.delete(seq);
        completed += 1;
        wake?.();
      } else {
        reports.set(seq, count);
      }
    };
    this.subscribers.phase('throughput');
    await delay(100);
    let sent = 0;
    const cpuBefore = cpuOf(this.server.child.pid);
    const began = now();
    const deadline = began + seconds * 1000;
    // Batches of BATCH events per request keep the HTTP cost per event low for both servers.
    while (now() < deadline && sent < 10_000_000) {
      if (sent - completed + BATCH > WINDOW) {
        await Promise.race([new Promise((resolve) => (wake = resolve)), delay(1000)]);
        continue;
      }
      const batch = [];
      for (let i = 0; i < BATCH; i += 1) {
        batch.push({
          channel: CHANNEL,
          name: 'burst',
          data: JSON.stringify({ s: this.nextSeq++, t: 0 }),
        });
      }
      this.publisher.triggerBatch(batch).catch(() => (this.failures += 1));
      sent += BATCH;
      await new Promise((resolve) => setImmediate(resolve));
    }
    const elapsed = (now() - began) / 1000;
    this.completed += completed;
    this.burstSeconds += elapsed;
    this.serverCpu += cpuOf(this.server.child.pid) - cpuBefore;
    // Lets the events still in flight arrive before the other server's slice.
    await Promise.race([
      waitFor(async () => sent === completed, 3000, 'in-flight events').catch(() => {}),
      delay(3000),
    ]);
    this.subscribers.onDone = () => {};
  }

  async result() {
    const all = new Float64Array(this.latencies.reduce((sum, part) => sum + part.length, 0));
    let offset = 0;
    for (const part of this.latencies) {
      all.set(part, offset);
      offset += part.length;
    }
    const sorted = all.sort();
    const { lost } = await this.subscribers.collect();
    return {
      name: this.server.name,
      fixed: {
        cpuPerDelivery: (this.fixedCpu * 1e6) / Math.max(1, sorted.length),
        p50: percentile(sorted, 50),
        p99: percentile(sorted, 99),
        delivered: sorted.length,
        expected: this.expected,
      },
      burst: {
        perSecond: (this.completed * SUBSCRIBERS) / this.burstSeconds,
        events: this.completed,
        failures: this.failures,
        serverCpu: this.serverCpu / this.burstSeconds,
      },
      idle: this.idle,
      memory: memoryOf(this.server.child.pid),
      lost,
    };
  }

  async close() {
    this.subscribers.close();
    this.agent.destroy();
    await stop(this.server);
  }
}

const format = (value, digits = 1) => (Number.isFinite(value) ? value.toFixed(digits) : 'n/a');

const servers = { tovu: startTovu, soketi: startSoketi };
const targets = [];
try {
  for (const name of (process.env.BENCH_SERVERS ?? 'tovu,soketi').split(',')) {
    const target = new Target(await servers[name]());
    targets.push(target);
    await target.open();
  }
  await delay(500);
  for (const target of targets) target.idle = memoryOf(target.server.child.pid);
  const slice = SECONDS / ROUNDS;
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const target of targets) await target.fixedRate(slice);
  }
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const target of targets) await target.burst(slice);
  }
  const results = [];
  for (const target of targets) results.push(await target.result());
  for (const result of results) {
    console.log(
      `${result.name.padEnd(7)} fixed ${RATE}/s x ${SUBSCRIBERS}: p50 ${format(result.fixed.p50, 2)} ms, ` +
        `p99 ${format(result.fixed.p99, 2)} ms (${result.fixed.delivered}/${result.fixed.expected} delivered, ` +
        `server ${format(result.fixed.cpuPerDelivery, 1)} us CPU each) | ` +
        `max ${format(result.burst.perSecond, 0)} deliveries/s (${result.burst.events} events, ${result.burst.failures} failed requests, ` +
        `server ${format(result.burst.serverCpu, 2)} cores) | ` +
        `memory ${format(result.idle.rss)} MiB with subscribers, peak ${format(result.memory.peak)} MiB | ` +
        `${result.lost} subscribers lost`,
    );
  }
  const [tovu, soketi] = results;
  if (tovu && soketi) {
    console.log(
      `ratios tovu/soketi: deliveries/s ${format(tovu.burst.perSecond / soketi.burst.perSecond, 2)} (goal >= 1.5), ` +
        `p99 ${format(tovu.fixed.p99 / soketi.fixed.p99, 2)} (goal <= 0.5), ` +
        `p50 ${format(tovu.fixed.p50 / soketi.fixed.p50, 2)}, ` +
        `peak memory ${format(tovu.memory.peak / soketi.memory.peak, 2)}`,
    );
  }
} finally {
  for (const target of targets) await target.close();
}
