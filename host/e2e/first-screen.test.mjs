import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { APP_ORIGIN, closeHost, launchHost, serviceUrl, waitForServiceState } from './harness.mjs';

describe('the host window shows the embedded client', () => {
  let host;
  before(async () => {
    host = await launchHost();
  });
  after(async () => {
    await closeHost(host);
  });

  it('opens the entry page on the custom scheme and reaches the service', async () => {
    await waitForServiceState(host.session, 'reachable');
    // The entry page opens at the root; the client's router then shows its first screen.
    assert.ok((await host.session.url()).startsWith(`${APP_ORIGIN}/`));
    const status = await host.session.find('[data-testid="service-status"]');
    assert.match(await host.session.text(status), /1\.0\.34/);
  });

  it('injects the service address before the page scripts run', async () => {
    const runtime = await host.session.execute(() => window.__TOVU_RUNTIME__);
    assert.deepEqual(runtime, { serviceUrl });
  });

  it('serves the client files from the executable with their content types', async () => {
    const answer = await host.session.executeAsync(async () => {
      const scripts = [...document.querySelectorAll('script[src]')].map((s) => s.src);
      const page = await fetch('/index.html');
      const script = await fetch(scripts[0]);
      return {
        scripts,
        page: [page.status, page.headers.get('content-type')],
        script: [script.status, script.headers.get('content-type')],
      };
    });
    assert.ok(answer.value, answer.rejected);
    assert.ok(answer.value.scripts.length > 0);
    for (const src of answer.value.scripts) assert.ok(src.startsWith(`${APP_ORIGIN}/`), src);
    assert.deepEqual(answer.value.page, [200, 'text/html']);
    assert.deepEqual(answer.value.script, [200, 'text/javascript']);
  });

  it('answers a deep route with the entry page, where the client routes on', async () => {
    const answer = await host.session.executeAsync(async () => {
      const [entry, deep] = await Promise.all(
        ['/', '/c/42/e/7/board?view=list'].map((path) => fetch(path)),
      );
      return {
        type: deep.headers.get('content-type'),
        same: (await entry.text()) === (await deep.text()),
      };
    });
    assert.deepEqual(answer.value, { type: 'text/html', same: true });
    await host.session.navigate(`${APP_ORIGIN}/status`);
    await waitForServiceState(host.session, 'reachable');
    assert.equal(await host.session.url(), `${APP_ORIGIN}/status`);
  });
});
