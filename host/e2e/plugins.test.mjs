// The plugin services the page reaches through the bridge: the key-value store (it survives a
// kill in the middle of writes), the window state across a restart, the page's log records,
// web notifications and the relaunch.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { findWindow, geometry } from './desktop.mjs';
import { FakeNotifications } from './fake-notifications.mjs';
import { closeHost, invoke, launchHost } from './harness.mjs';
import { waitFor } from './webdriver.mjs';

// Hosts of this file keep their store, window state and log apart from the other files' hosts
// (a moved window must not follow them). The driver passes this environment on to the host.
const APP_ID = 'app.tovu.Desktop';
const home = mkdtempSync(join(process.env.TOVU_E2E_WORK ?? tmpdir(), 'plugins-'));
for (const [name, dir] of [
  ['XDG_DATA_HOME', 'data'],
  ['XDG_STATE_HOME', 'state'],
  ['XDG_CONFIG_HOME', 'config'],
  ['XDG_CACHE_HOME', 'cache'],
]) {
  process.env[name] = join(home, dir);
}
const storeFile = (name) => join(process.env.XDG_DATA_HOME, APP_ID, name);
const logFile = join(process.env.XDG_STATE_HOME, APP_ID, 'logs', `${APP_ID}.log`);
const windowStateFile = join(process.env.XDG_STATE_HOME, APP_ID, 'window-state.json');

const hostPid = () =>
  Number(execFileSync('xdotool', ['getwindowpid', findWindow('TOVU')], { encoding: 'utf8' }));

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

describe('the plugin services', () => {
  let notifications;
  before(async () => {
    notifications = await FakeNotifications.start();
  });
  after(async () => {
    await notifications?.stop();
  });

  describe('in one running host', () => {
    let host;
    before(async () => {
      host = await launchHost();
    });
    after(async () => {
      await closeHost(host);
    });

    it('keeps the store in a JSON file and refuses paths outside its directory', async () => {
      const calls = [
        ['store:load', { path: 'tovu-app.json' }, { value: null }],
        ['store:set', { path: 'tovu-app.json', key: 'install_id', value: 'id-e2e' }, { value: null }],
        ['store:get', { path: 'tovu-app.json', key: 'install_id' }, { value: 'id-e2e' }],
        ['store:has', { path: 'tovu-app.json', key: 'other' }, { value: false }],
        ['store:length', { path: 'tovu-app.json' }, { value: 1 }],
      ];
      for (const [cmd, args, answer] of calls) {
        assert.deepEqual(await invoke(host.session, cmd, args), answer, cmd);
      }
      assert.deepEqual(JSON.parse(readFileSync(storeFile('tovu-app.json'), 'utf8')), {
        install_id: 'id-e2e',
      });
      for (const path of ['../escape.json', 'a/b.json', '']) {
        const answer = await invoke(host.session, 'store:set', { path, key: 'k', value: 1 });
        assert.match(answer.rejected ?? '', /refused store path/, JSON.stringify(answer));
      }
      assert.equal(existsSync(join(process.env.XDG_DATA_HOME, 'escape.json')), false);
    });

    it('writes the page records of Info and above to the log file, with the target "webview"', async () => {
      const mark = `plugins-e2e-${process.pid}`;
      for (const level of ['info', 'debug', 'trace', 'error']) {
        const answer = await invoke(host.session, 'log:log', { level, message: `${mark} ${level}` });
        assert.deepEqual(answer, { value: null }, level);
      }
      const lines = readFileSync(logFile, 'utf8')
        .split('\n')
        .filter((line) => line.includes(mark));
      assert.equal(lines.length, 2, lines.join('\n'));
      assert.match(lines[0], / INFO webview: plugins-e2e-\d+ info$/);
      assert.match(lines[1], / ERROR webview: plugins-e2e-\d+ error$/);
    });

    it('posts web notifications, from the bridge and from the page\'s Notification, to the desktop service', async () => {
      assert.deepEqual(await invoke(host.session, 'notification:is_permission_granted', {}), {
        value: true,
      });
      assert.deepEqual(await invoke(host.session, 'notification:request_permission', {}), {
        value: 'granted',
      });
      const seen = notifications.notified.length;
      assert.deepEqual(
        await invoke(host.session, 'notification:notify', { title: 'Lembrete', body: 'Reunião às 10h' }),
        { value: null },
      );
      const posted = await waitFor('the bridge notice', () => notifications.notified[seen]);
      assert.deepEqual([posted.summary, posted.body], ['Lembrete', 'Reunião às 10h']);

      // Granted from the start: WebKit refuses requestPermission() outside a user gesture, so the
      // page never has to ask.
      const permission = await host.session.execute(() => {
        new Notification('Da página', { body: 'pela API do navegador' });
        return Notification.permission;
      });
      assert.equal(permission, 'granted');
      const fromPage = await waitFor('the page notice', () => notifications.notified[seen + 1]);
      assert.deepEqual([fromPage.summary, fromPage.body], ['Da página', 'pela API do navegador']);
    });

    it('keeps a valid store when the host is killed during a burst of writes', async () => {
      const pad = 'x'.repeat(2000);
      await host.session.execute((padding) => {
        // Not awaited: the writes are still going on when the host is killed.
        (async () => {
          const invokeHost = window.__TOVU_HOST__.invoke;
          await invokeHost('store:load', { path: 'burst.json' });
          for (let i = 0; i < 1e6; i++) {
            invokeHost('store:set', { path: 'burst.json', key: `k${i % 40}`, value: { i, padding } });
            if (i % 10 === 0) await new Promise((resolve) => setTimeout(resolve, 0));
          }
        })();
        return null;
      }, pad);
      // Every key written once, and then some: the file is being rewritten all the time now.
      await waitFor('the burst to fill the store', () => {
        const file = storeFile('burst.json');
        return existsSync(file) && statSync(file).size > 40 * pad.length;
      });
      const pid = hostPid();
      process.kill(pid, 'SIGKILL');
      await waitFor('the host to end', () => !alive(pid));
      const store = JSON.parse(readFileSync(storeFile('burst.json'), 'utf8'));
      assert.equal(Object.keys(store).length, 40);
      for (const [key, value] of Object.entries(store)) {
        assert.equal(`k${value.i % 40}`, key);
        assert.equal(value.padding, pad);
      }
      await host.driver.stop();
      host = undefined;
    });
  });

  it('restores the window\'s size and position after a restart', async () => {
    const target = { x: 173, y: 91, width: 903, height: 611 };
    let host = await launchHost();
    try {
      const id = findWindow('TOVU');
      execFileSync('xdotool', ['windowsize', '--sync', id, String(target.width), String(target.height)]);
      execFileSync('xdotool', ['windowmove', '--sync', id, String(target.x), String(target.y)]);
      const moved = await waitFor('the window to move', () => {
        const g = geometry(id);
        return g.x === target.x && g.y === target.y && g.width === target.width && g;
      });
      assert.equal(moved.height, target.height);
    } finally {
      await closeHost(host);
    }
    const saved = JSON.parse(readFileSync(windowStateFile, 'utf8')).main;
    // The file holds the content's place and size, inside the margin GTK draws around it.
    assert.ok(saved.x >= target.x && saved.x < target.x + 50, `saved x ${saved.x}`);
    assert.ok(saved.width <= target.width && saved.width > target.width - 100, `saved width ${saved.width}`);
    assert.deepEqual([saved.maximized, saved.fullscreen], [false, false]);

    host = await launchHost();
    try {
      const again = await waitFor('the restored window', () => {
        const g = geometry(findWindow('TOVU'));
        return g.mapped && g;
      });
      const { x, y, width, height } = again;
      assert.deepEqual({ x, y, width, height }, target);
    } finally {
      await closeHost(host);
    }
  });

  it('keeps the window\'s place when the session ends the host with SIGTERM', async () => {
    const host = await launchHost();
    try {
      const id = findWindow('TOVU');
      execFileSync('xdotool', ['windowmove', '--sync', id, '211', '133']);
      await waitFor('the window to move', () => geometry(id).x === 211);
      const pid = hostPid();
      process.kill(pid, 'SIGTERM');
      await waitFor('the host to end', () => !alive(pid));
    } finally {
      await host.driver.stop();
    }
    const saved = JSON.parse(readFileSync(windowStateFile, 'utf8')).main;
    assert.ok(saved.x >= 211 && saved.x < 211 + 50, `saved x ${saved.x}`);
  });

  it('starts a new process with the same arguments on process:restart', async () => {
    const host = await launchHost(['--service-url', 'http://127.0.0.1:9/restart-mark']);
    let restarted;
    try {
      const pid = hostPid();
      const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      // The answer may be lost with the process that gives it.
      await invoke(host.session, 'process:restart', {}).catch(() => {});
      await waitFor('the old process to end', () => !alive(pid));
      restarted = await waitFor('the new process', () => {
        const now = hostPid();
        return now !== pid && now;
      });
      assert.equal(readFileSync(`/proc/${restarted}/cmdline`, 'utf8'), args);
      assert.match(args, /restart-mark/);
    } finally {
      if (restarted && alive(restarted)) process.kill(restarted, 'SIGKILL');
      await host.driver.stop();
    }
  });
});
