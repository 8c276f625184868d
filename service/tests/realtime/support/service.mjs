// The real tovu-service on a free loopback port with a fresh data directory.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const APP_KEY =
  'aYz40Qj0ALnVdOoVHccwivPTuXKyLIe8JH5Zj9OlgIwCiDudJ2cAzCgQ798gmRzCQslHRPgiqwlI5GqjVJRTK3';
export const APP_ID = 'tovu';

const SERVICE_BIN = process.env.TOVU_SERVICE_BIN || '/work/main/build/bin/tovu-service';

export async function startService(extraArgs = []) {
  const dataDir = mkdtempSync(join(tmpdir(), 'tovu-realtime-'));
  const child = spawn(
    SERVICE_BIN,
    ['--listen', '127.0.0.1:0', '--data-dir', dataDir, '--threads', '2', ...extraArgs],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let log = '';
  child.stderr.on('data', (chunk) => {
    log = (log + chunk.toString()).slice(-20000);
  });
  const url = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(
      () => reject(new Error(`tovu-service did not start: ${seen}${log}`)),
      20000,
    );
    child.stdout.on('data', (chunk) => {
      seen += chunk.toString();
      const match = /listening on (http:\/\/[^\s]+)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`tovu-service exited with ${code}: ${log}`));
    });
  });
  const port = Number(new URL(url).port);
  return {
    url,
    port,
    appId: APP_ID,
    key: APP_KEY,
    secret: readFileSync(join(dataDir, 'realtime-secret'), 'utf8').trim(),
    // SQL straight on the service's SQLite database, for states no endpoint makes yet.
    sql(statement) {
      execFileSync('sqlite3', [join(dataDir, 'tovu.sqlite3'), statement]);
    },
    log: () => log,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await Promise.race([exited, delay(5000)]);
        if (child.exitCode === null) child.kill('SIGKILL');
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

export function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Resolves with the promise's value, or fails after `ms`.
export function within(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}
