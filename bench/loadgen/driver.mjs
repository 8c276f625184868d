// What the benchmarks' Node drivers share: starting tovu-service instances on free loopback
// ports, reading process CPU and memory from /proc, driving tovu-loadgen over its standard
// input and output, and running wrk. Node's own modules only.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { createInterface } from 'node:readline';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '../..');
export const SERVICE_BIN = process.env.TOVU_SERVICE_BIN || join(ROOT, 'build/bin/tovu-service');
export const LOADGEN_BIN = process.env.TOVU_LOADGEN_BIN || join(ROOT, 'build/bin/tovu-loadgen');
// The service's realtime application unless --realtime-app-id / --realtime-key say otherwise.
export const TOVU_APP_ID = 'tovu';
export const TOVU_APP_KEY =
  'aYz40Qj0ALnVdOoVHccwivPTuXKyLIe8JH5Zj9OlgIwCiDudJ2cAzCgQ798gmRzCQslHRPgiqwlI5GqjVJRTK3';

const now = () => performance.now();
export const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

export function within(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

export async function waitFor(check, ms, what) {
  const deadline = now() + ms;
  while (now() < deadline) {
    if (await check().catch(() => false)) return;
    await delay(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// CPU seconds a process has used.
export function cpuOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// Resident and peak memory of a process and its children, in MiB.
export function memoryOf(pid) {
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

// A tovu-service on a free loopback port, once it answers /api/health; `args` are added to
// --listen and --data-dir. Its log is kept for the error when it does not come up.
export async function startService(dataDir, args = []) {
  const port = await freePort();
  const child = spawn(
    SERVICE_BIN,
    ['--listen', `127.0.0.1:${port}`, '--data-dir', dataDir, ...args],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let log = '';
  const keep = (chunk) => {
    log = (log + chunk).slice(-4000);
  };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const healthy = async () => (await fetch(`http://127.0.0.1:${port}/api/health`)).ok;
  try {
    await Promise.race([
      waitFor(healthy, 30000, `tovu-service ${args.join(' ')}`),
      exited.then((code) => {
        throw new Error(`tovu-service exited with status ${code}`);
      }),
    ]);
  } catch (error) {
    child.kill('SIGKILL');
    throw new Error(`${error.message}; its last output:\n${log}`);
  }
  return { child, port, base: `http://127.0.0.1:${port}` };
}

// Stops a process: SIGTERM, then SIGKILL after 5 s.
export async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  await Promise.race([exited, delay(5000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}

// One tovu-loadgen process. Its subscribers stay connected between commands; `subscribe` lists
// the ports they are spread over (the publish port by default).
export class LoadGenerator {
  constructor({ publish, subscribe = [publish], app, subscribers, window }) {
    const args = ['--publish', `127.0.0.1:${publish}`, '--app-id', app.appId, '--key', app.key];
    for (const port of subscribe) args.push('--subscribe', `127.0.0.1:${port}`);
    args.push('--subscribers', String(subscribers), '--window', String(window));
    this.child = spawn(LOADGEN_BIN, args, {
      stdio: ['pipe', 'pipe', 'inherit'],
      env: { ...process.env, TOVU_LOADGEN_SECRET: app.secret },
    });
    this.lines = createInterface({ input: this.child.stdout })[Symbol.asyncIterator]();
    this.exited = new Promise((resolve) => this.child.once('exit', resolve));
  }

  // The next report line; a load generator that stops without one fails the benchmark.
  async report() {
    const { value, done } = await Promise.race([
      this.lines.next(),
      this.exited.then(() => ({ done: true })),
    ]);
    if (done) throw new Error(`tovu-loadgen stopped (status ${await this.exited})`);
    return JSON.parse(value);
  }

  async ready(what) {
    const ready = await within(this.report(), 60000, `the subscribers of ${what}`);
    if (ready.phase !== 'ready') throw new Error(`tovu-loadgen said ${JSON.stringify(ready)}`);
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

// One wrk run of `seconds` with `connections` keep-alive connections: requests/s, p99 in ms, and
// how many answers were not 2xx or 3xx.
export function wrk(url, { headers = {}, seconds, connections }) {
  const args = ['-t2', `-c${connections}`, `-d${seconds}s`, '--latency', url];
  for (const [name, value] of Object.entries(headers)) args.push('-H', `${name}: ${value}`);
  return new Promise((resolve, reject) => {
    const child = spawn('wrk', args, { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.once('error', reject);
    child.once('exit', (code) => {
      const rps = Number(/Requests\/sec:\s+([\d.]+)/.exec(out)?.[1]);
      const p99 = /^\s+99%\s+([\d.]+)(us|ms|s)\s*$/m.exec(out);
      const scale = { us: 0.001, ms: 1, s: 1000 };
      const bad = Number(/Non-2xx or 3xx responses:\s+(\d+)/.exec(out)?.[1] ?? 0);
      if (code !== 0 || !Number.isFinite(rps) || !p99) reject(new Error(`wrk failed:\n${out}`));
      else resolve({ rps, p99: Number(p99[1]) * scale[p99[2]], bad });
    });
  });
}

export const format = (value, digits = 1) =>
  Number.isFinite(value) ? value.toFixed(digits) : 'n/a';
export const percent = (share) => `${format(share * 100, 0)}%`;
export const verdict = (met) => (met ? 'met' : 'NOT met');

// Why a load generator's figures cannot be compared, or null: events not delivered to every
// subscriber, refused publish requests or subscribers cut off during the run.
export function incomplete(summary) {
  const { rate, max, lost_subscribers: lost } = summary;
  if (rate.delivered < rate.expected)
    return `${rate.expected - rate.delivered} of ${rate.expected} fixed-rate deliveries missing`;
  const failed = rate.failed_requests + max.failed_requests;
  if (failed > 0) return `${failed} publish requests failed`;
  if (lost > 0) return `${lost} subscribers lost`;
  return null;
}
