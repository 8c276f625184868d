// A small W3C WebDriver client for WebKitWebDriver, enough to drive the host's window.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { setTimeout as delay } from 'node:timers/promises';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Polls `probe` until it returns a truthy value; fails with `what` after `timeoutMs`.
export async function waitFor(what, probe, timeoutMs = 20000, intervalMs = 100) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
    }
    await delay(intervalMs);
  }
}

export class WebDriverError extends Error {
  constructor(status, value) {
    super(`${value?.error ?? status}: ${value?.message ?? ''}`);
    this.error = value?.error;
  }
}

// One WebKitWebDriver process on a free port.
export class Driver {
  static async start(binary = process.env.TOVU_WEBDRIVER_BIN ?? '/usr/bin/WebKitWebDriver') {
    const port = await freePort();
    const child = spawn(binary, [`--port=${port}`], { stdio: ['ignore', 'ignore', 'inherit'] });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    await waitFor('WebKitWebDriver to listen', async () => {
      if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited (${child.exitCode})`);
      const res = await fetch(`${driver.url}/status`);
      return res.ok;
    });
    return driver;
  }

  constructor(child, url) {
    this.child = child;
    this.url = url;
  }

  // A session on a new host process launched by the driver with `args`.
  async newSession(binary, args) {
    const body = {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } },
      },
    };
    const value = await request('POST', `${this.url}/session`, body);
    return new Session(this.url, value.sessionId);
  }

  async stop() {
    if (this.child.exitCode !== null) return;
    const exited = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.kill('SIGTERM');
    await exited;
  }
}

async function request(method, url, body, timeoutMs = 60000) {
  const res = await fetch(url, {
    method,
    signal: AbortSignal.timeout(timeoutMs),
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new WebDriverError(res.status, json.value);
  return json.value;
}

export class Session {
  constructor(driverUrl, id) {
    this.base = `${driverUrl}/session/${id}`;
  }

  command(method, path, body) {
    return request(method, `${this.base}${path}`, body);
  }

  // Runs `fn` (a function or its source) in the page with `args`; answers its return value.
  execute(fn, ...args) {
    return this.command('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args });
  }

  // Like execute, for an async function: resolves with what its promise resolves to, or
  // { rejected: message } when it rejects.
  executeAsync(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
        .then((value) => done({ value }), (error) => done({ rejected: String(error && error.message || error) }));`;
    return this.command('POST', '/execute/async', { script, args });
  }

  url() {
    return this.command('GET', '/url');
  }

  navigate(url) {
    return this.command('POST', '/url', { url });
  }

  windowRect() {
    return this.command('GET', '/window/rect');
  }

  async find(css) {
    const value = await this.command('POST', '/element', { using: 'css selector', value: css });
    return value[ELEMENT_KEY];
  }

  async exists(css) {
    const value = await this.command('POST', '/elements', { using: 'css selector', value: css });
    return value.length > 0;
  }

  text(element) {
    return this.command('GET', `/element/${element}/text`);
  }

  async delete() {
    try {
      await this.command('DELETE', '');
    } catch {
      // The host may already be gone.
    }
  }
}
