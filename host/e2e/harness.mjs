// Shared set-up of the host end-to-end tests: one driver and one host session per test file.
import { spawn } from 'node:child_process';

import { Driver, waitFor } from './webdriver.mjs';

export const serviceUrl = required('TOVU_E2E_SERVICE_URL');
export const hostBinary = required('TOVU_HOST_BIN');
export const APP_ORIGIN = 'tovu-app://localhost';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through host/e2e/run.sh`);
  return value;
}

// Starts WebKitWebDriver and, through it, the host with `--automation --service-url <service>`.
export async function launchHost(extraArgs = []) {
  const driver = await Driver.start();
  try {
    const session = await driver.newSession(hostBinary, [
      '--automation',
      '--service-url',
      serviceUrl,
      ...extraArgs,
    ]);
    return { driver, session };
  } catch (error) {
    await driver.stop();
    throw error;
  }
}

export async function closeHost(host) {
  if (!host) return;
  await host.session.delete();
  await host.driver.stop();
}

export function waitForServiceState(session, state) {
  return waitFor(`service status "${state}"`, () =>
    session.exists(`[data-testid="service-status"][data-state="${state}"]`),
  );
}

// Calls a host command or operation from the page: { value } or { rejected: message }.
export const invoke = (session, cmd, args = {}) =>
  session.executeAsync((c, a) => window.__TOVU_HOST__.invoke(c, a), cmd, args);

// Runs a program to its end: its exit code or signal, and what it wrote to stderr.
export function runToExit(command, args) {
  const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', (code, signal) => resolve({ code, signal, stderr }));
  });
}
