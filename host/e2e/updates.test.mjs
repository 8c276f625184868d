// The updater against a small local update server: the host runs from a copy of its executable,
// trusts a key pair made for this run, and installs over that copy.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import {
  chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync,
} from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { hostBinary, invoke, serviceUrl } from './harness.mjs';
import { minisignKeyPair, signFile } from './signing.mjs';
import { Driver, waitFor } from './webdriver.mjs';

const arch = execFileSync('uname', ['-m']).toString().trim();

const waitForBridge = (session) =>
  waitFor('the host bridge in the page', () => session.execute(() => Boolean(window.__TOVU_HOST__)));

// Runs `cmd` in the page while recording "updater://download" events until "Finished" arrives
// (or the call failed).
const invokeRecordingDownload = async (session, cmd) => {
  const answer = await session.executeAsync(async (c) => {
    const host = window.__TOVU_HOST__;
    const events = [];
    const unlisten = await host.listen('updater://download', (e) => events.push(e.payload));
    await host.ready();
    let result;
    try {
      result = { value: await host.invoke(c, {}) };
    } catch (error) {
      result = { rejected: String(error.message) };
    }
    for (let i = 0; i < 100 && result.value !== undefined; i++) {
      if (events.some((e) => e.event === 'Finished')) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    unlisten();
    return { ...result, events };
  }, cmd);
  assert.equal(answer.rejected, undefined);
  return answer.value;
};

describe('the updater', () => {
  const work = mkdtempSync(join(tmpdir(), 'tovu-updates-'));
  const executable = join(work, 'app', 'tovu');
  const packageFile = join(work, 'tovu-1.0.35');
  const requests = [];
  let respond = (res) => res.writeHead(204).end();
  let server;
  let driver;
  let session;
  let original;
  let packageBytes;
  let rightSignature;
  let otherSignature;

  before(async () => {
    const right = minisignKeyPair(work, 'right');
    const other = minisignKeyPair(work, 'other');
    // A package of several read chunks, so that progress comes in more than one report.
    packageBytes = Buffer.concat([Buffer.from('#!/bin/sh\necho tovu 1.0.35\nexit 0\n'), randomBytes(700 * 1024)]);
    writeFileSync(packageFile, packageBytes);
    rightSignature = readFileSync(signFile(packageFile, right.key, join(work, 'right.minisig')), 'utf8');
    otherSignature = readFileSync(signFile(packageFile, other.key, join(work, 'other.minisig')), 'utf8');

    mkdirSync(join(work, 'app'));
    copyFileSync(hostBinary, executable);
    chmodSync(executable, 0o755);
    original = readFileSync(executable);

    server = createServer((req, res) => {
      requests.push({ url: req.url, installId: req.headers['x-tovu-install-id'] });
      if (req.url === '/packages/tovu-1.0.35') {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': packageBytes.length });
        res.end(packageBytes);
        return;
      }
      respond(res);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const base = `http://127.0.0.1:${server.address().port}`;
    process.env.TOVU_UPDATE_ENDPOINT = `${base}/updates/{{target}}-{{arch}}/{{current_version}}`;
    process.env.TOVU_UPDATE_PUBKEY = readFileSync(right.pub).toString('base64');

    driver = await Driver.start();
    session = await driver.newSession(executable, ['--automation', '--service-url', serviceUrl]);
    await waitForBridge(session);
    // The client checks once at start (answered 204); the tests' own calls come after it.
    await waitFor("the client's own check", () => requests.some((r) => r.url.startsWith('/updates/')));
  });

  after(async () => {
    await session?.delete();
    await driver?.stop();
    server?.close();
    delete process.env.TOVU_UPDATE_ENDPOINT;
    delete process.env.TOVU_UPDATE_PUBKEY;
    rmSync(work, { recursive: true, force: true });
  });

  const answerJson = (body) => (res) => {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(typeof body === 'string' ? body : JSON.stringify(body));
  };
  const packageUrl = () => `http://127.0.0.1:${server.address().port}/packages/tovu-1.0.35`;

  it('asks the endpoint with the page headers and answers null for 204 or no newer version', async () => {
    respond = (res) => res.writeHead(204).end();
    requests.length = 0;
    const none = await invoke(session, 'updater:check', { headers: { 'X-Tovu-Install-Id': 'install-1' } });
    assert.deepEqual(none, { value: null });
    assert.deepEqual(requests, [{ url: `/updates/linux-${arch}/1.0.34`, installId: 'install-1' }]);

    for (const version of ['1.0.34', '1.0.9']) {
      respond = answerJson({ version, url: packageUrl(), signature: rightSignature });
      assert.deepEqual(await invoke(session, 'updater:check', {}), { value: null }, version);
    }
    // Nothing was offered, so there is nothing to download.
    assert.match((await invoke(session, 'updater:download')).rejected, /no update was offered/);
  });

  it('fails the check for error statuses and malformed answers', async () => {
    const cases = [
      [(res) => res.writeHead(500).end('boom'), /HTTP 500/],
      [(res) => res.writeHead(404).end(), /HTTP 404/],
      [answerJson('<html>not json</html>'), /not a JSON object/],
      [answerJson({ version: '1.0.35', signature: rightSignature }), /no package `url`/],
      [answerJson({ version: '1.0.35', url: packageUrl() }), /no `signature`/],
      [answerJson({ version: '1.0.35', platforms: { 'windows-x86_64': { url: packageUrl(), signature: rightSignature } } }),
        /no package for linux-/],
    ];
    for (const [handler, reason] of cases) {
      respond = handler;
      const answer = await invoke(session, 'updater:check', {});
      assert.match(answer.rejected ?? '', /^update check failed: /, String(reason));
      assert.match(answer.rejected, reason);
    }
  });

  it('downloads a release signed with another key and refuses it; nothing is installed', async () => {
    respond = answerJson({
      version: '1.0.35',
      notes: 'Correções',
      url: packageUrl(),
      signature: Buffer.from(otherSignature).toString('base64'),
    });
    assert.deepEqual(await invoke(session, 'updater:check', {}), {
      value: { version: '1.0.35', currentVersion: '1.0.34', notes: 'Correções', pub_date: null, installKind: 'executable' },
    });
    requests.length = 0;
    const download = await invokeRecordingDownload(session, 'updater:download');
    assert.match(download.rejected ?? '', /^signature/);
    assert.deepEqual(requests.map((r) => r.url), ['/packages/tovu-1.0.35']);
    assert.equal(download.events.at(-1).event, 'Finished');

    assert.match((await invoke(session, 'updater:install')).rejected, /no verified package/);
    assert.ok(readFileSync(executable).equals(original), 'the executable is unchanged');
    assert.equal(existsSync(`${executable}.previous`), false);
  });

  it('downloads a release signed with the right key with progress and installs over the executable', async () => {
    respond = answerJson({
      version: '1.0.35',
      pub_date: '2026-12-16T10:00:00Z',
      platforms: { [`linux-${arch}`]: { url: packageUrl(), signature: rightSignature } },
    });
    const offered = await invoke(session, 'updater:check', {});
    assert.deepEqual(offered.value, {
      version: '1.0.35', currentVersion: '1.0.34', notes: null, pub_date: '2026-12-16T10:00:00Z', installKind: 'executable',
    });

    const result = await invokeRecordingDownload(session, 'updater:download_and_install');
    assert.deepEqual(result.value, null, result.rejected);
    const { events } = result;
    assert.deepEqual(events[0], { event: 'Started', data: { contentLength: packageBytes.length } });
    assert.deepEqual(events.at(-1), { event: 'Finished' });
    const progress = events.slice(1, -1);
    assert.ok(progress.length >= 2, `progress in ${progress.length} report(s)`);
    assert.ok(progress.every((e) => e.event === 'Progress' && e.data.chunkLength > 0));
    assert.equal(progress.reduce((sum, e) => sum + e.data.chunkLength, 0), packageBytes.length);

    assert.ok(readFileSync(executable).equals(packageBytes), 'the executable is the package');
    assert.ok(readFileSync(`${executable}.previous`).equals(original), 'the old one is kept');
    assert.equal(statSync(executable).mode & 0o777, 0o755);
    // The package was used up: a second install has nothing to install.
    assert.match((await invoke(session, 'updater:install')).rejected, /no verified package/);
  });
});
