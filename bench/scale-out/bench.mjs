// The scale-out benchmark's measurements; `run` starts Redis and PostgreSQL and describes them.
//   (a) fan-out: one instance with the in-process broker, and two instances over Redis (published
//       to A, subscribers split over A and B), each with its own tovu-loadgen, measured in
//       alternating slices like bench/realtime so that the machine's other work falls on both;
//   (b) REST: wrk on authenticated reads, one instance on SQLite and one on PostgreSQL, also in
//       alternating slices.
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  LoadGenerator,
  TOVU_APP_ID,
  TOVU_APP_KEY,
  format,
  incomplete,
  percent,
  startService,
  stopProcess,
  verdict,
  wrk,
} from '../loadgen/driver.mjs';

const number = (name, fallback) => Number(process.env[name] ?? fallback);
const SUBSCRIBERS = number('BENCH_SUBSCRIBERS', 1000);
const RATE = number('BENCH_RATE', 10);
const SECONDS = number('BENCH_SECONDS', 10);
const WINDOW = number('BENCH_WINDOW', 64);
const ROUNDS = number('BENCH_ROUNDS', 2);
const CONNECTIONS = number('BENCH_CONNECTIONS', 50);
const { BENCH_REDIS_URL: REDIS_URL, BENCH_DATABASE_URL: DATABASE_URL } = process.env;
// One data directory for both instances of the pair: the realtime secret is shared through it.
const INSTANCE_DATA_DIR = process.env.BENCH_INSTANCE_DATA_DIR;
const THREADS = ['--threads', '2'];

// Everything started here, stopped at the end whatever happens.
const processes = [];
const scratch = [];
const freshDir = () => {
  const dir = mkdtempSync(join(tmpdir(), 'tovu-scale-out-'));
  scratch.push(dir);
  return dir;
};
async function service(dataDir, args) {
  const started = await startService(dataDir, args);
  processes.push(started.child);
  return started;
}
const appOf = (dataDir) => ({
  appId: TOVU_APP_ID,
  key: TOVU_APP_KEY,
  secret: readFileSync(join(dataDir, 'realtime-secret'), 'utf8').trim(),
});
function loadGenerator(options) {
  const load = new LoadGenerator({
    ...options,
    subscribers: SUBSCRIBERS,
    window: WINDOW,
  });
  processes.push(load.child);
  return load;
}

async function fanOut() {
  console.log(
    `fan-out: ${SUBSCRIBERS} subscribers, ${RATE} events/s for the latency, ${SECONDS} s per figure`,
  );
  if (!REDIS_URL) {
    console.log(`  two instances over Redis: ${process.env.BENCH_FANOUT_SKIPPED}`);
    return;
  }
  const singleDir = freshDir();
  const single = await service(singleDir, THREADS);
  mkdirSync(INSTANCE_DATA_DIR, { recursive: true });
  // With PostgreSQL the pair shares a database as instances do; without it, one SQLite file.
  const shared = [...THREADS, '--redis-url', REDIS_URL];
  if (DATABASE_URL) shared.push('--database-url', DATABASE_URL);
  const a = await service(INSTANCE_DATA_DIR, shared);
  const b = await service(INSTANCE_DATA_DIR, shared);
  const targets = [
    {
      name: 'one instance, in-process broker',
      load: loadGenerator({ publish: single.port, app: appOf(singleDir) }),
    },
    {
      name: 'two instances over Redis',
      load: loadGenerator({
        publish: a.port,
        subscribe: [a.port, b.port],
        app: appOf(INSTANCE_DATA_DIR),
      }),
    },
  ];
  for (const target of targets) await target.load.ready(target.name);
  const slice = SECONDS / ROUNDS;
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const target of targets) await target.load.command(`rate ${RATE} ${slice}`);
  }
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const target of targets) await target.load.command(`max ${slice}`);
  }
  for (const target of targets) target.summary = await target.load.summary();

  const [one, pair] = targets.map((target) => target.summary);
  const latency = (figures) =>
    `p50 ${format(figures.p50_ms, 2).padStart(7)} ms  p99 ${format(figures.p99_ms, 2).padStart(7)} ms`;
  for (const { name, summary } of targets) {
    const { rate, max } = summary;
    console.log(
      `  ${name.padEnd(32)} ${latency(rate)} (${rate.delivered}/${rate.expected} delivered)  ` +
        `${format(max.deliveries_per_second, 0).padStart(8)} deliveries/s  ` +
        `(${rate.failed_requests + max.failed_requests} failed requests, load generator ` +
        `${percent(rate.cpu_share)} / ${percent(max.cpu_share)} of a core, ${summary.lost_subscribers} subscribers lost)`,
    );
  }
  const [onA, onB] = pair.rate_by_server;
  console.log(
    `    ${'subscribers on A (publisher)'.padEnd(30)} ${latency(onA)} (${onA.delivered} delivered)`,
  );
  console.log(
    `    ${'subscribers on B (via Redis)'.padEnd(30)} ${latency(onB)} (${onB.delivered} delivered)`,
  );
  const ratio = pair.max.deliveries_per_second / one.max.deliveries_per_second;
  console.log(
    `deliveries/s, two instances over Redis / one instance: ${format(pair.max.deliveries_per_second, 0)} / ` +
      `${format(one.max.deliveries_per_second, 0)} = ratio ${format(ratio, 2)} (goal >= 0.7: ${verdict(ratio >= 0.7)})`,
  );
  // A percentile is null where nothing was delivered.
  const difference = (x, y) => (x === null || y === null ? NaN : x - y);
  const sign = (value) => (value >= 0 ? `+${format(value, 2)}` : format(value, 2));
  console.log(
    `Redis hop p99 cost at ${RATE} events/s: B's subscribers ${sign(difference(onB.p99_ms, onA.p99_ms))} ms against A's, ` +
      `the pair ${sign(difference(pair.rate.p99_ms, one.rate.p99_ms))} ms against one instance ` +
      `(p99 ratio ${format(pair.rate.p99_ms / one.rate.p99_ms, 2)}; no goal)`,
  );
  for (const { name, summary } of targets) {
    const why = incomplete(summary);
    if (why) throw new Error(`${name}: ${why}; the figures are not comparable`);
  }
}

// A user, its token and a company, made through the API.
async function signedIn(base) {
  const post = async (path, body, token) => {
    const response = await fetch(`${base}/api${path}`, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
      body: JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`POST ${path}: ${response.status} ${await response.text()}`);
    return response.json();
  };
  const email = 'bench@example.com';
  const password = 'segredo123';
  await post('/user', {
    name: 'Bench',
    email,
    phone: '+5511999990000',
    password,
  });
  const { token } = await post('/auth', { email, password });
  const { uuid } = await post('/enterprise', { name: 'Bench Co' }, token);
  return { base, token, uuid };
}

async function restOnPostgres() {
  console.log(
    `REST: wrk, ${CONNECTIONS} keep-alive connections, ${SECONDS} s per endpoint and engine`,
  );
  if (!DATABASE_URL) {
    console.log(`  PostgreSQL against SQLite: ${process.env.BENCH_REST_SKIPPED}`);
    return;
  }
  const engines = [
    {
      name: 'SQLite',
      ...(await signedIn((await service(freshDir(), THREADS)).base)),
    },
    {
      name: 'PostgreSQL',
      ...(await signedIn(
        (await service(freshDir(), [...THREADS, '--database-url', DATABASE_URL])).base,
      )),
    },
  ];
  const endpoints = [
    {
      name: 'GET /api/auth/me',
      path: () => '/api/auth/me',
      headers: () => ({}),
    },
    {
      name: 'GET /api/enterprise/{uuid}/uuid',
      path: (engine) => `/api/enterprise/${engine.uuid}/uuid`,
      headers: (engine) => ({ 'X-Enterprise-Id': engine.uuid }),
    },
  ];
  const slice = Math.max(1, Math.round(SECONDS / ROUNDS));
  for (const endpoint of endpoints) {
    const totals = engines.map(() => ({ rps: 0, p99: 0, bad: 0 }));
    for (let round = 0; round < ROUNDS; round += 1) {
      for (const [i, engine] of engines.entries()) {
        const headers = {
          Authorization: `Bearer ${engine.token}`,
          ...endpoint.headers(engine),
        };
        const result = await wrk(`${engine.base}${endpoint.path(engine)}`, {
          headers,
          seconds: slice,
          connections: CONNECTIONS,
        });
        totals[i].rps += result.rps / ROUNDS;
        totals[i].p99 = Math.max(totals[i].p99, result.p99);
        totals[i].bad += result.bad;
      }
    }
    const [sqlite, postgres] = totals;
    if (sqlite.bad + postgres.bad > 0)
      throw new Error(`${endpoint.name}: ${sqlite.bad + postgres.bad} answers were not 2xx`);
    const ratio = postgres.rps / sqlite.rps;
    console.log(
      `  ${endpoint.name.padEnd(32)} SQLite ${format(sqlite.rps, 0).padStart(7)} req/s (p99 ${format(sqlite.p99, 2)} ms)  ` +
        `PostgreSQL ${format(postgres.rps, 0).padStart(7)} req/s (p99 ${format(postgres.p99, 2)} ms)`,
    );
    console.log(
      `requests/s ${endpoint.name}, PostgreSQL / SQLite: ratio ${format(ratio, 2)} (goal >= 0.5: ${verdict(ratio >= 0.5)})`,
    );
  }
}

try {
  await fanOut();
  // The fan-out's instances are stopped before the REST runs, so that they do not share the CPU.
  await Promise.all(processes.splice(0).map(stopProcess));
  await restOnPostgres();
} finally {
  await Promise.all(processes.map(stopProcess));
  for (const dir of scratch) rmSync(dir, { recursive: true, force: true });
}
