// The web client's update cycle in the real host against the real service: a release published with
// `tovu-service release add` is offered in the update banner, and "Aplicar e reiniciar" installs it
// over a copy of the executable, which is then started anew; a release signed with another key ends
// in the client's error state and changes nothing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';

import { hostBinary, serviceUrl } from './harness.mjs';
import { minisignKeyPair, signFile } from './signing.mjs';
import { Driver, waitFor } from './webdriver.mjs';

const serviceBinary = required('TOVU_E2E_SERVICE_BIN');
const serviceData = required('TOVU_E2E_SERVICE_DATA');
const target = `linux-${execFileSync('uname', ['-m']).toString().trim()}`;
const VERSION = '1.0.35';
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through host/e2e/run.sh`);
  return value;
}

// Publishes (or, as a draft, withdraws) the release through the service's command line.
function release(packageFile, signatureFile, ...flags) {
  execFileSync(
    serviceBinary,
    ['--data-dir', serviceData, 'release', 'add', VERSION, target, packageFile, signatureFile, ...flags],
    { stdio: ['ignore', 'ignore', 'inherit'] },
  );
}

// The host's log file and what it gained since `from` bytes.
const stateDir = required('XDG_STATE_HOME');
function logFile() {
  const dir = join(stateDir, 'app.tovu.Desktop', 'logs');
  const name = existsSync(dir) && readdirSync(dir).find((file) => file.endsWith('.log'));
  return name ? join(dir, name) : null;
}
const logSize = () => {
  const file = logFile();
  return file ? statSync(file).size : 0;
};
const logSince = (from) => {
  const file = logFile();
  return file ? readFileSync(file).subarray(from).toString('utf8') : '';
};

describe('updates offered by the service and applied from the banner', () => {
  const work = mkdtempSync(join(tmpdir(), 'tovu-client-update-'));
  const executable = join(work, 'app', 'tovu');
  const packageFile = join(work, `tovu-${VERSION}`);
  const relaunched = join(work, 'relaunched');
  let rightSignature;
  let otherSignature;
  let original;
  let host;

  before(() => {
    const right = minisignKeyPair(work, 'right');
    const other = minisignKeyPair(work, 'other');
    // The "new version": it records the arguments it was started with, so the relaunch shows.
    writeFileSync(packageFile, '#!/bin/sh\nprintf "%s\\n" "$@" > "$TOVU_E2E_RELAUNCHED"\nexit 0\n');
    rightSignature = signFile(packageFile, right.key, join(work, 'right.minisig'));
    otherSignature = signFile(packageFile, other.key, join(work, 'other.minisig'));

    mkdirSync(join(work, 'app'));
    copyFileSync(hostBinary, executable);
    chmodSync(executable, 0o755);
    original = readFileSync(executable);

    // The hosts started by the driver inherit these.
    process.env.TOVU_UPDATE_PUBKEY = readFileSync(right.pub).toString('base64');
    process.env.TOVU_E2E_RELAUNCHED = relaunched;
  });

  async function launchCopy() {
    const driver = await Driver.start();
    try {
      const session = await driver.newSession(executable, ['--automation', '--service-url', serviceUrl]);
      host = { driver, session };
      return session;
    } catch (error) {
      await driver.stop();
      throw error;
    }
  }

  afterEach(async () => {
    await host?.session.delete();
    await host?.driver.stop();
    host = undefined;
  });

  after(() => {
    // Withdrawn, so that hosts started by later tests are offered nothing.
    if (rightSignature) release(packageFile, rightSignature, '--draft');
    delete process.env.TOVU_UPDATE_PUBKEY;
    delete process.env.TOVU_E2E_RELAUNCHED;
    rmSync(work, { recursive: true, force: true });
  });

  it('a release signed with another key ends in the error state and installs nothing', async () => {
    release(packageFile, otherSignature);
    const from = logSize();
    const session = await launchCopy();

    const failure = await waitFor('the update error in the host log', () =>
      /ERROR webview: \[useDesktopUpdate\] update failed: (signature.*)/i.exec(logSince(from)),
    );
    assert.match(failure[1], /^signature/);
    const steps = logSince(from);
    assert.match(steps, /INFO webview: \[useDesktopUpdate\] checking for updates/);
    assert.match(steps, new RegExp(`INFO webview: \\[useDesktopUpdate\\] update ${VERSION.replaceAll('.', '\\.')} available\\n`));
    assert.equal(await session.exists('[data-testid="update-banner"]'), false);
    assert.ok(readFileSync(executable).equals(original), 'the executable is unchanged');

    // The installation id was created in the client's store for the check.
    const store = JSON.parse(readFileSync(join(required('XDG_DATA_HOME'), 'app.tovu.Desktop', 'tovu-app.json')));
    assert.match(store.install_id, UUID);
  });

  it('a release signed with the right key is offered, then installed over the copy and started', async () => {
    release(packageFile, rightSignature);
    const session = await launchCopy();

    const banner = await waitFor('the ready banner', async () =>
      (await session.exists('[data-testid="update-banner"][data-state="ready"]')) &&
      session.find('[data-testid="update-banner"]'),
    );
    const text = await session.text(banner);
    assert.match(text, new RegExp(`^Nova versão ${VERSION.replaceAll('.', '\\.')} pronta para instalar\\.`));
    const button = await session.find('[data-testid="update-banner"] button');
    assert.equal(await session.text(button), 'Aplicar e reiniciar');
    assert.ok(readFileSync(executable).equals(original), 'nothing is installed before the user applies');
    // The application moves down by the banner's height instead of hiding under it.
    const [offset, height] = await session.execute(() => [
      getComputedStyle(document.getElementById('root')).paddingTop,
      document.querySelector('[data-testid="update-banner"]').getBoundingClientRect().height,
    ]);
    assert.ok(height > 0);
    assert.equal(parseFloat(offset), Math.round(height));

    // The host installs and quits at once, often before the driver answers the click: what counts
    // is what happens on disk.
    await session.command('POST', `/element/${button}/click`, {}).catch(() => undefined);

    await waitFor('the package in place of the executable', () =>
      readFileSync(executable).equals(readFileSync(packageFile)),
    );
    assert.equal(statSync(executable).mode & 0o111, 0o111, 'the new executable can be run');
    // The new executable was started with the arguments of the old one.
    const args = await waitFor('the relaunch', () => existsSync(relaunched) && readFileSync(relaunched, 'utf8'));
    assert.deepEqual(args.trim().split('\n'), ['--automation', '--service-url', serviceUrl]);
  });
});
