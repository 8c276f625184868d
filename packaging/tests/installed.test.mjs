// The extracted packages at work: the service serves its packaged web client, and the packaged
// desktop application shows its first screen against it, with the window class its launcher
// entry names, and takes tovu: links the desktop hands it through that entry.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { recordDeepLinks, recordedDeepLinks } from '../../host/e2e/deep-links.mjs';
import { findWindow } from '../../host/e2e/desktop.mjs';
import {
  closeHost,
  launchHost,
  runToExit,
  serviceUrl,
  waitForServiceState,
} from '../../host/e2e/harness.mjs';
import { waitFor } from '../../host/e2e/webdriver.mjs';

const root = process.env.TOVU_PACKAGE_ROOT;
const share = join(root, 'usr/share');
const entry = readFileSync(join(share, 'applications/app.tovu.Desktop.desktop'), 'utf8');

// A unique instance of the extracted application for this run, which second launches reach.
process.env.TOVU_TEST_INSTANCE_ID = `app.tovu.DesktopTest.packaged${process.pid}`;

describe('the extracted packages', () => {
  let host;
  before(async () => {
    host = await launchHost();
  });
  after(async () => {
    await closeHost(host);
  });

  it('serve the packaged web client from the service', async () => {
    const answer = await fetch(`${serviceUrl}/`);
    assert.equal(answer.status, 200);
    assert.equal(await answer.text(), readFileSync(join(share, 'tovu-service/web/index.html'), 'utf8'));
  });

  it('show the first screen of the packaged application, reaching the packaged service', async () => {
    await waitForServiceState(host.session, 'reachable');
    const status = await host.session.find('[data-testid="service-status"]');
    assert.match(await host.session.text(status), /\d+\.\d+\.\d+/);
  });

  it('give the window the class that the launcher entry names', () => {
    const wmClass = entry.match(/^StartupWMClass=(.*)$/m)[1];
    const property = execFileSync('xprop', ['-id', findWindow(), 'WM_CLASS'], { encoding: 'utf8' });
    // WM_CLASS(STRING) = "instance", "class"
    const [, , windowClass] = property.match(/"([^"]*)", "([^"]*)"/);
    assert.equal(windowClass, wmClass, property);
  });

  it('open tovu: links through the launcher entry in the running application', async () => {
    await recordDeepLinks(host.session);
    // The desktop finds the handler in the extracted entry (through the cache that dpkg's trigger
    // builds on install) and starts its Exec from PATH.
    const indexed = await runToExit('update-desktop-database', [join(share, 'applications')]);
    assert.equal(indexed.code, 0, indexed.stderr);
    process.env.XDG_DATA_DIRS = `${share}:/usr/share`;
    process.env.PATH = `${join(root, 'usr/bin')}:${process.env.PATH}`;
    const opened = await runToExit('gio', ['open', 'tovu://app/c/packaged']);
    assert.equal(opened.code, 0, opened.stderr);
    await waitFor(
      'the link in the running application',
      async () => (await recordedDeepLinks(host.session)).length > 0,
    );
    assert.deepEqual(await recordedDeepLinks(host.session), [['tovu://app/c/packaged']]);
  });
});
