// Measures, round after round and alternating, the desktop host and Chromium --app showing the
// same client: the time from launch to the page's first contentful paint and to the first screen
// being complete (the service check answered), and the proportional set size summed over every
// process of each. Run through ./run, which provides the display, the bus and the service.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';

import { Driver, waitFor } from '../../host/e2e/webdriver.mjs';

const rounds = Number(process.env.BENCH_ROUNDS ?? 5);
const settleMs = Number(process.env.BENCH_SETTLE_MS ?? 3000);
const serviceUrl = process.env.BENCH_SERVICE_URL;
const hostBinary = process.env.TOVU_HOST_BIN;
const chromium = process.env.BENCH_CHROMIUM;
const work = process.env.BENCH_WORK;
const READY = '[data-testid="service-status"][data-state="reachable"]';
// Evaluated in the page: absolute time (ms since the epoch) of the first contentful paint.
const FIRST_PAINT = `(() => {
  const e = performance.getEntriesByName('first-contentful-paint')[0];
  return e ? performance.timeOrigin + e.startTime : null;
})()`;

// --- processes and memory ------------------------------------------------------------------

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return null;
  }
}

// `root` and every process below it.
function processTree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const parent = parentOf(Number(name));
    if (parent === null) continue;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const tree = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

function pssMiB(pids) {
  let kib = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      kib += Number(rollup.match(/^Pss:\s+(\d+) kB/m)[1]);
    } catch {
      // the process ended meanwhile
    }
  }
  return kib / 1024;
}

// --- the host, through WebKitWebDriver -----------------------------------------------------

async function measureHost() {
  const driver = await Driver.start();
  let session;
  try {
    const start = Date.now();
    session = await driver.newSession(hostBinary, ['--automation', '--service-url', serviceUrl]);
    await waitFor('the host first screen', () => session.exists(READY), 60000, 20);
    const ready = Date.now();
    const paint = await waitFor('the host first paint entry', () =>
      session.command('POST', '/execute/sync', { script: `return ${FIRST_PAINT};`, args: [] }),
    );
    await delay(settleMs);
    // The driver's only child is the host; WebKit's processes are the host's children.
    const tree = processTree(driver.child.pid).filter((pid) => pid !== driver.child.pid);
    return { paint: paint - start, ready: ready - start, memory: pssMiB(tree), processes: tree.length };
  } finally {
    await session?.delete();
    await driver.stop();
  }
}

// --- Chromium --app, through its DevTools protocol ------------------------------------------

class Cdp {
  static async connect(url) {
    const socket = new WebSocket(url);
    await new Promise((resolve, reject) => {
      socket.onopen = resolve;
      socket.onerror = reject;
    });
    return new Cdp(socket);
  }

  constructor(socket) {
    this.socket = socket;
    this.next = 1;
    this.pending = new Map();
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      this.pending.get(message.id)?.(message);
      this.pending.delete(message.id);
    };
  }

  async evaluate(expression) {
    const id = this.next++;
    const answer = new Promise((resolve) => this.pending.set(id, resolve));
    this.socket.send(JSON.stringify({ id, method: 'Runtime.evaluate', params: { expression, returnByValue: true } }));
    const message = await answer;
    return message.result?.result?.value;
  }

  close() {
    this.socket.close();
  }
}

async function measureChromium() {
  const profile = mkdtempSync(join(work, 'chromium-'));
  const start = Date.now();
  const child = spawn(
    chromium,
    [
      `--app=${serviceUrl}/`,
      `--user-data-dir=${profile}`,
      '--remote-debugging-port=0',
      '--window-size=1080,720',
      // Needed to run as root on a fresh profile, and to keep Chromium's own network chatter
      // (component updates, sync) out of the figures; rendering keeps Chromium's defaults.
      '--no-sandbox',
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--password-store=basic',
    ],
    { stdio: 'ignore' },
  );
  let cdp;
  try {
    const portFile = join(profile, 'DevToolsActivePort');
    const port = await waitFor('Chromium DevTools', () =>
      existsSync(portFile) && readFileSync(portFile, 'utf8').split('\n')[0], 60000, 20);
    const target = await waitFor('the Chromium page', async () => {
      const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      return targets.find((t) => t.type === 'page' && t.url.startsWith(serviceUrl));
    }, 60000, 20);
    cdp = await Cdp.connect(target.webSocketDebuggerUrl);
    await waitFor('the Chromium first screen', () =>
      cdp.evaluate(`!!document.querySelector('${READY}')`), 60000, 20);
    const ready = Date.now();
    const paint = await waitFor('the Chromium first paint entry', () => cdp.evaluate(FIRST_PAINT));
    await delay(settleMs);
    const tree = processTree(child.pid);
    return { paint: paint - start, ready: ready - start, memory: pssMiB(tree), processes: tree.length };
  } finally {
    cdp?.close();
    // Stop the whole tree and wait until every process is gone before the next launch.
    const tree = processTree(child.pid);
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await exited;
    await waitFor('Chromium to exit', () => tree.every((pid) => !existsSync(`/proc/${pid}`)), 30000, 50)
      .catch(() => tree.forEach((pid) => { try { process.kill(pid, 'SIGKILL'); } catch {} }));
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}

// --- rounds and report -----------------------------------------------------------------------

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const results = { host: [], chromium: [] };
// One unmeasured launch of each warms the page cache, so that no side pays for cold disk reads.
await measureHost();
await measureChromium();
for (let round = 1; round <= rounds; round++) {
  for (const [name, measure] of [['host', measureHost], ['chromium', measureChromium]]) {
    const r = await measure();
    results[name].push(r);
    console.log(
      `round ${round} ${name.padEnd(8)} first paint ${r.paint.toFixed(0)} ms, first screen ` +
        `${r.ready.toFixed(0)} ms, ${r.memory.toFixed(0)} MiB PSS in ${r.processes} processes`,
    );
  }
}

const summary = Object.fromEntries(
  Object.entries(results).map(([name, runs]) => [
    name,
    {
      paint: median(runs.map((r) => r.paint)),
      ready: median(runs.map((r) => r.ready)),
      memory: median(runs.map((r) => r.memory)),
      processes: median(runs.map((r) => r.processes)),
    },
  ]),
);
const ratio = (key) => summary.host[key] / summary.chromium[key];
const row = (label, s) =>
  `${label.padEnd(22)}${`${s.paint.toFixed(0)} ms`.padStart(12)}${`${s.ready.toFixed(0)} ms`.padStart(14)}` +
  `${`${s.memory.toFixed(0)} MiB`.padStart(14)}${String(s.processes).padStart(11)}`;
console.log(`\nhost start-up against Chromium --app, medians of ${rounds} rounds`);
console.log(`${''.padEnd(22)}${'first paint'.padStart(12)}${'first screen'.padStart(14)}${'memory (PSS)'.padStart(14)}${'processes'.padStart(11)}`);
console.log(row('tovu (WebKitGTK)', summary.host));
console.log(row('chromium --app', summary.chromium));
console.log(
  `${'ratio tovu/chromium'.padEnd(22)}${ratio('paint').toFixed(2).padStart(12)}` +
    `${ratio('ready').toFixed(2).padStart(14)}${ratio('memory').toFixed(2).padStart(14)}`,
);
const verdict = (ok) => (ok ? 'met' : 'NOT met');
console.log(
  `goals: memory <= 0.70 x Chromium: ${verdict(ratio('memory') <= 0.7)}; ` +
    `first paint no slower than Chromium: ${verdict(ratio('paint') <= 1)}`,
);
