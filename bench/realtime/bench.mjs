// Fan-out benchmark: N WebSocket subscribers on one public channel over loopback, events
// published through the HTTP events API. Runs the same load against tovu-service and soketi
// and prints tovu's ratios to soketi.
//
// The load is tovu-loadgen (bench/loadgen): native Pusher-protocol clients and the signed
// publisher on one event loop, so that the latencies measure the servers and not starved
// subscribers. It reports its own CPU share with every figure; near 1.0 (a whole core) it is the
// bottleneck and the figure says more about it than about the server.
//
//   (a) fixed rate: RATE events/s, one publish request each, delivery latency p50/p99 (publish
//       to arrival, on the load generator's steady clock);
//   (b) as fast as the server accepts: batches of 10 events, at most WINDOW events not yet
//       delivered to every subscriber, deliveries per second;
//   memory: the server's resident set with the subscribers connected, and its peak.
//
// Both servers run at once with their subscribers connected, and the measurements alternate
// between them in ROUNDS slices of SECONDS/ROUNDS each, so that whatever else the machine is
// doing falls on both alike.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { createInterface } from 'node:readline';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = dirname(fileURLToPath(import.meta.url));
const number = (name, fallback) => Number(process.env[name] ?? fallback);
const SUBSCRIBERS = number('BENCH_SUBSCRIBERS', 1000);
const RATE = number('BENCH_RATE', 10);
const SECONDS = number('BENCH_SECONDS', 10);
const WINDOW = number('BENCH_WINDOW', 64);
const ROUNDS = number('BENCH_ROUNDS', 5);
const SERVICE_BIN = process.env.TOVU_SERVICE_BIN || join(HERE, '../../build/bin/tovu-service');
const LOADGEN_BIN = process.env.TOVU_LOADGEN_BIN || join(HERE, '../../build/bin/tovu-loadgen');
const now = () => performance.now();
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

// One tovu-loadgen process: its subscribers stay connected between commands.
class LoadGenerator {
  constructor(server) {
    this.child = spawn(
      LOADGEN_BIN,
      [
        '--publish', `127.0.0.1:${server.port}`,
        '--app-id', server.app.appId,
        '--key', server.app.key,
        '--subscribers', String(SUBSCRIBERS),
        '--window', String(WINDOW),
      ],
      {
        stdio: ['pipe', 'pipe', 'inherit'],
        env: { ...process.env, TOVU_LOADGEN_SECRET: server.app.secret },
      },
    );
    this.lines = createInterface({ input: this.child.stdout })[Symbol.asyncIterator]();
    this.exited = new Promise((resolve) => this.child.once('exit', resolve));
  }

  // The next report line; a load generator that stops without one fails the benchmark.
  async report() {
    const { value, done } = await Promise.race([
      this.lines.next(),
      this.exited.then((code) => ({ done: true, code })),
    ]);
    if (done) throw new Error(`tovu-loadgen stopped (status ${await this.exited})`);
    return JSON.parse(value);
  }

  command(text) {
    this.child.stdin.write(`${text}\n`);
    return within(this.report(), 60000, `tovu-loadgen's answer to "${text}"`);
  }

  // The end of the commands: the summary of every phase.
  async summary() {
    this.child.stdin.end();
    const summary = await within(this.report(), 20000, "tovu-loadgen's summary");
    await this.exited;
    return summary;
  }

  kill() {
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
  }
}

// One server under load: its load generator and what was measured of the server.
class Target {
  constructor(server) {
    this.server = server;
    this.load = new LoadGenerator(server);
    this.fixedCpu = 0;
    this.burstCpu = 0;
    this.burstSeconds = 0;
  }

  async open() {
    const ready = await within(this.load.report(), 60000, `${this.server.name}'s subscribers`);
    if (ready.phase !== 'ready') throw new Error(`tovu-loadgen said ${JSON.stringify(ready)}`);
  }

  async fixedRate(seconds) {
    const cpuBefore = cpuOf(this.server.child.pid);
    await this.load.command(`rate ${RATE} ${seconds}`);
    this.fixedCpu += cpuOf(this.server.child.pid) - cpuBefore;
  }

  async burst(seconds) {
    const cpuBefore = cpuOf(this.server.child.pid);
    const report = await this.load.command(`max ${seconds}`);
    this.burstCpu += cpuOf(this.server.child.pid) - cpuBefore;
    this.burstSeconds += report.seconds;
  }

  async result() {
    const memory = memoryOf(this.server.child.pid);
    const { rate, max, lost_subscribers: lost } = await this.load.summary();
    return {
      name: this.server.name,
      rate,
      max,
      lost,
      serverCpuPerDelivery: (this.fixedCpu * 1e6) / Math.max(1, rate.delivered),
      serverCores: this.burstCpu / this.burstSeconds,
      idle: this.idle,
      memory,
    };
  }

  async close() {
    this.load.kill();
    await stop(this.server);
  }
}

const format = (value, digits = 1) => (Number.isFinite(value) ? value.toFixed(digits) : 'n/a');
const percent = (share) => `${format(share * 100, 0)}%`;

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
  for (const { name, rate, max, lost, ...server } of results) {
    console.log(
      `${name.padEnd(7)} fixed ${RATE}/s x ${SUBSCRIBERS}: p50 ${format(rate.p50_ms, 2)} ms, ` +
        `p99 ${format(rate.p99_ms, 2)} ms (${rate.delivered}/${rate.expected} delivered, ` +
        `${rate.failed_requests} failed requests, server ${format(server.serverCpuPerDelivery, 1)} us CPU each, ` +
        `load generator ${format((rate.cpu_seconds * 1e6) / rate.delivered, 1)} us CPU each and ` +
        `${percent(rate.cpu_share)} of a core)`,
    );
    console.log(
      `${''.padEnd(7)} full throughput: ${format(max.deliveries_per_second, 0)} deliveries/s ` +
        `(${max.events} events, ${max.failed_requests} failed requests, server ${format(server.serverCores, 2)} cores, ` +
        `load generator ${percent(max.cpu_share)} of a core) | memory ${format(server.idle.rss)} MiB ` +
        `with subscribers, peak ${format(server.memory.peak)} MiB | ${lost} subscribers lost`,
    );
  }
  const [tovu, soketi] = results;
  if (tovu && soketi) {
    const verdict = (met) => (met ? 'met' : 'NOT met');
    const p99 = tovu.rate.p99_ms / soketi.rate.p99_ms;
    const throughput = tovu.max.deliveries_per_second / soketi.max.deliveries_per_second;
    console.log(
      `p99 at ${RATE} events/s x ${SUBSCRIBERS}: tovu ${format(tovu.rate.p99_ms, 2)} ms / soketi ` +
        `${format(soketi.rate.p99_ms, 2)} ms = ratio ${format(p99, 2)} (goal <= 0.5: ${verdict(p99 <= 0.5)})`,
    );
    console.log(
      `deliveries/s at full throughput: tovu ${format(tovu.max.deliveries_per_second, 0)} / soketi ` +
        `${format(soketi.max.deliveries_per_second, 0)} = ratio ${format(throughput, 2)} ` +
        `(goal >= 1.5: ${verdict(throughput >= 1.5)})`,
    );
    console.log(
      `p50 ratio ${format(tovu.rate.p50_ms / soketi.rate.p50_ms, 2)}, ` +
        `peak memory ratio ${format(tovu.memory.peak / soketi.memory.peak, 2)} (no goal)`,
    );
  }
} finally {
  for (const target of targets) await target.close();
}
