import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';

import {
  APP_ORIGIN, closeHost, invoke, launchHost, serviceUrl, waitForServiceState,
} from './harness.mjs';
import { waitFor } from './webdriver.mjs';

describe('the page bridge', () => {
  let host;
  before(async () => {
    host = await launchHost();
    await waitForServiceState(host.session, 'reachable');
  });
  after(async () => {
    await closeHost(host);
  });

  it('carries host commands and refuses bad arguments naming argument and command', async () => {
    assert.deepEqual(await invoke(host.session, 'send_chat_notification', {
      title: 'Ana', body: 'oi', route: '/c/1', identifier: 'n-1', threadId: '1',
    }), { value: true });
    const idle = await invoke(host.session, 'get_idle_seconds', {});
    assert.equal(typeof idle.value, 'number');

    const wrong = await invoke(host.session, 'set_titlebar_color', { r: '90', g: 24, b: 128, dark: true });
    assert.match(wrong.rejected, /`r`/);
    assert.match(wrong.rejected, /`set_titlebar_color`/);
    const missing = await invoke(host.session, 'set_nav_enabled', { back: true });
    assert.match(missing.rejected, /`forward`.*`set_nav_enabled`/);
  });

  it('refuses unknown commands and operations outside the granted set', async () => {
    assert.match((await invoke(host.session, 'rm_rf', {})).rejected, /unknown command `rm_rf`/);
    for (const op of ['window:close', 'window:hide', 'window-state:save_window_state']) {
      assert.match((await invoke(host.session, op, {})).rejected, /permission denied/, op);
    }
    assert.deepEqual(await invoke(host.session, 'app:version', {}), { value: '1.0.34' });
    assert.deepEqual(await invoke(host.session, 'window:is_visible', {}), { value: true });
  });

  it('delivers events to listeners once the page is ready', async () => {
    const got = await host.session.executeAsync(async () => {
      const host = window.__TOVU_HOST__;
      const seen = [];
      const unlisten = await host.listen('e2e-ping', (e) => seen.push(e));
      await host.ready();
      await host.invoke('event:emit', { event: 'e2e-ping', payload: { n: 1 } });
      await new Promise((resolve) => setTimeout(resolve, 300));
      unlisten();
      await host.invoke('event:emit', { event: 'e2e-ping', payload: { n: 2 } });
      await new Promise((resolve) => setTimeout(resolve, 300));
      return seen;
    });
    assert.deepEqual(got.value, [{ event: 'e2e-ping', payload: { n: 1 } }]);
  });

  it('cannot be called from a frame of another origin', async () => {
    const answer = await host.session.executeAsync(
      () =>
        new Promise((resolve) => {
          // A sandboxed frame has an origin of its own; it can reach the message channel but has
          // neither the bridge object nor this launch's token.
          const frame = document.createElement('iframe');
          frame.sandbox = 'allow-scripts';
          frame.srcdoc = `<script>
            const report = (r) => parent.postMessage(r, '*');
            const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovu;
            let parentBridge;
            try { parentBridge = typeof parent.__TOVU_HOST__; } catch (e) { parentBridge = 'blocked'; }
            if (!channel) report({ bridge: typeof window.__TOVU_HOST__, parentBridge, channel: false });
            else channel.postMessage({ kind: 'invoke', cmd: 'get_idle_seconds', args: {}, token: 'guess' })
              .then((v) => report({ bridge: typeof window.__TOVU_HOST__, parentBridge, answered: v }),
                    (e) => report({ bridge: typeof window.__TOVU_HOST__, parentBridge, refused: String(e && e.message || e) }));
          </script>`;
          window.addEventListener('message', (e) => { frame.remove(); resolve(e.data); }, { once: true });
          document.body.append(frame);
        }),
    );
    const result = answer.value;
    assert.equal(result.bridge, 'undefined');
    assert.equal(result.parentBridge, 'blocked');
    assert.equal(result.answered, undefined);
    // WebKit gives every frame the message channel: the token is what refuses this one.
    assert.match(result.refused, /refused/);
  });

  it('keeps frames and the window on its own pages', async () => {
    const frameUrl = await host.session.executeAsync(async (url) => {
      const frame = document.createElement('iframe');
      frame.src = url;
      document.body.append(frame);
      await new Promise((resolve) => setTimeout(resolve, 1500));
      try {
        return frame.contentWindow.location.href; // same origin: the load was refused
      } catch {
        return 'loaded another origin';
      } finally {
        frame.remove();
      }
    }, `${serviceUrl}/api/health`);
    assert.equal(frameUrl.value, 'about:blank');

    await host.session.execute((url) => {
      window.location.href = url;
    }, `${serviceUrl}/api/health`);
    await delay(1500);
    assert.ok((await host.session.url()).startsWith(`${APP_ORIGIN}/`));
  });

  it('sends a followed outside link to the desktop instead of loading it', async () => {
    const link = 'https://example.org/from-the-client?x=1';
    await host.session.execute((href) => {
      const a = document.createElement('a');
      a.href = href;
      a.id = 'e2e-outside-link';
      a.textContent = 'outside';
      a.style.cssText = 'position:fixed;top:10px;left:10px;z-index:99999;font-size:40px;';
      document.body.append(a);
    }, link);
    const element = await host.session.find('#e2e-outside-link');
    await host.session.command('POST', `/element/${element}/click`, {});
    const opened = join(process.env.TOVU_E2E_WORK, 'opened-urls');
    await waitFor('the link to be handed to xdg-open', () => {
      try {
        return readFileSync(opened, 'utf8').split('\n').includes(link);
      } catch {
        return false;
      }
    });
    assert.ok((await host.session.url()).startsWith(`${APP_ORIGIN}/`));
  });
});
