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
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  LoadGenerator,
  TOVU_APP_ID,
  TOVU_APP_KEY,
  cpuOf,
  delay,
  format,
  freePort,
  incomplete,
  memoryOf,
  percent,
  startService,
  stopProcess,
  verdict,
  waitFor,
} from '../loadgen/driver.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
const number = (name, fallback) => Number(process.env[name] ?? fallback);
const SUBSCRIBERS = number('BENCH_SUBSCRIBERS', 1000);
const RATE = number('BENCH_RATE', 10);
const SECONDS = number('BENCH_SECONDS', 10);
const WINDOW = number('BENCH_WINDOW', 64);
const ROUNDS = number('BENCH_ROUNDS', 5);

async function startTovu() {
  const dataDir = mkdtempSync(join(tmpdir(), 'tovu-bench-'));
  const { child, port } = await startService(dataDir, ['--threads', '2']);
  return {
    name: 'tovu',
    child,
    port,
    app: {
      appId: TOVU_APP_ID,
      key: TOVU_APP_KEY,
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

// One server under load: its load generator and what was measured of the server.
class Target {
  constructor(server) {
    this.server = server;
    this.load = new LoadGenerator({
      publish: server.port,
      app: server.app,
      subscribers: SUBSCRIBERS,
      window: WINDOW,
    });
    this.fixedCpu = 0;
    this.burstCpu = 0;
    this.burstSeconds = 0;
  }

  async open() {
    await this.load.ready(this.server.name);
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
    const summary = await this.load.summary();
    const { rate, max, lost_subscribers: lost } = summary;
    return {
      name: this.server.name,
      incomplete: incomplete(summary),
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
    await stopProcess(this.server.child);
    this.server.cleanup();
  }
}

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
  for (const result of results) {
    if (result.incomplete)
      throw new Error(`${result.name}: ${result.incomplete}; the figures are not comparable`);
  }
  const [tovu, soketi] = results;
  if (tovu && soketi) {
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
