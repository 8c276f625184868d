// Links into the application: a second launch with a tovu: URL hands it to the running host over
// D-Bus; the URLs that launched the host can be asked for.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { nextDeepLink, recordDeepLinks, recordedDeepLinks } from './deep-links.mjs';
import { closeHost, hostBinary, invoke, launchHost, runToExit } from './harness.mjs';
import { waitFor } from './webdriver.mjs';

const waitForBridge = (session) =>
  waitFor('the host bridge in the page', () => session.execute(() => Boolean(window.__TOVU_HOST__)));

// An automated host is non-unique unless it has an instance name of its own: give it one that no
// other run shares, and the same to every launch of this file (the environment is inherited).
process.env.TOVU_TEST_INSTANCE_ID = `app.tovu.DesktopTest.e2e${process.pid}`;

describe('deep links into a running host', () => {
  let host;
  before(async () => {
    host = await launchHost();
    await waitForBridge(host.session);
    await recordDeepLinks(host.session);
  });
  after(async () => {
    await closeHost(host);
  });

  it('has no launch link when started without one', async () => {
    assert.deepEqual(await invoke(host.session, 'deep-link:get_current'), { value: null });
  });

  it('takes the link of a second launch as exactly one event, and the second launch exits', async () => {
    const before = (await recordedDeepLinks(host.session)).length;
    const second = await runToExit(hostBinary, ['tovu://app/c/abc']);
    assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null }, second.stderr);
    assert.deepEqual(await nextDeepLink(host.session, before), [['tovu://app/c/abc']]);
    // Other arguments are not links into the application; the window stays as it was.
    assert.deepEqual(await invoke(host.session, 'window:is_visible'), { value: true });
    assert.deepEqual(await invoke(host.session, 'deep-link:get_current'), { value: null });
  });

  it('sends several links of one launch together and ignores other schemes', async () => {
    const before = (await recordedDeepLinks(host.session)).length;
    const second = await runToExit(hostBinary, [
      'tovu://app/c/1', 'https://example.org/not-ours', 'tovu://app/w/2?x=1',
    ]);
    assert.equal(second.code, 0, second.stderr);
    assert.deepEqual(await nextDeepLink(host.session, before), [['tovu://app/c/1', 'tovu://app/w/2?x=1']]);
  });

  it('receives a link the desktop opens through the installed tovu: handler', async () => {
    // The run script's desktop entry, installed into this run's own XDG directories.
    execFileSync(join(import.meta.dirname, '../tools/install-desktop-entry'), [hostBinary], { stdio: 'ignore' });
    const entry = readFileSync(
      join(process.env.XDG_DATA_HOME, 'applications', 'app.tovu.Desktop.desktop'), 'utf8');
    assert.match(entry, /^MimeType=x-scheme-handler\/tovu;$/m);
    assert.equal(
      execFileSync('xdg-mime', ['query', 'default', 'x-scheme-handler/tovu']).toString().trim(),
      'app.tovu.Desktop.desktop',
    );

    const before = (await recordedDeepLinks(host.session)).length;
    const opened = await runToExit('gio', ['open', 'tovu://app/c/from-the-desktop']);
    assert.equal(opened.code, 0, opened.stderr);
    assert.deepEqual(await nextDeepLink(host.session, before), [['tovu://app/c/from-the-desktop']]);
  });
});

describe('a host launched with a link', () => {
  let host;
  before(async () => {
    host = await launchHost(['tovu://app/c/launch?m=1', 'https://example.org/not-ours']);
    await waitForBridge(host.session);
  });
  after(async () => {
    await closeHost(host);
  });

  it('answers its tovu: launch links to deep-link:get_current', async () => {
    assert.deepEqual(await invoke(host.session, 'deep-link:get_current'), {
      value: ['tovu://app/c/launch?m=1'],
    });
  });
});
