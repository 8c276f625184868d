// The embedded client inside the real window: the title bar follows its theme, the title-bar
// history buttons follow its navigation, and links into the application reach the window.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { findWindow, geometry, pixels, shapesOn } from './desktop.mjs';
import {
  APP_ORIGIN, closeHost, hostBinary, launchHost, runToExit, serviceUrl, waitForServiceState,
} from './harness.mjs';
import { waitFor } from './webdriver.mjs';

// The client's title-bar colours (its top bar): light, and dark.
const LIGHT = '#F4F4F5';
const DARK = '#18181B';

// A running host with an instance name of its own receives the links of a second launch.
process.env.TOVU_TEST_INSTANCE_ID = `app.tovu.DesktopTest.shell${process.pid}`;

const path = async (session) => new URL(await session.url()).pathname;
const address = async (session) => {
  const url = new URL(await session.url());
  return `${url.pathname}${url.search}`;
};


async function api(method, path, body, token) {
  const res = await fetch(`${serviceUrl}/api${path}`, {
    method,
    headers: {
      'Content-Type': 'application/json',
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(json)}`);
  return json;
}

// The verification code of the newest mail to `email` in the service's outbox.
function mailedCode(email) {
  const outbox = join(process.env.TOVU_E2E_WORK, 'service-data', 'outbox');
  for (const file of readdirSync(outbox).filter((f) => f.endsWith('.eml')).sort().reverse()) {
    const raw = readFileSync(join(outbox, file), 'utf8');
    if (!raw.toLowerCase().includes(email)) continue;
    const [head, ...rest] = raw.split(/\r?\n\r?\n/);
    let body = rest.join('\n\n');
    if (/content-transfer-encoding:\s*base64/i.test(head)) {
      body = Buffer.from(body.replace(/\s+/g, ''), 'base64').toString('utf8');
    } else if (/content-transfer-encoding:\s*quoted-printable/i.test(head)) {
      body = body.replace(/=\r?\n/g, '').replace(/=([0-9A-F]{2})/gi, (_, h) => String.fromCharCode(parseInt(h, 16)));
    }
    const code = /:\s*([A-Z0-9]{6})\s*$/m.exec(body.replace(/\r\n/g, '\n'))?.[1];
    if (code) return code;
  }
  return null;
}

// A verified account with a company of its own, signed in through the API.
async function accountWithCompany() {
  const email = `shell-${Date.now()}@example.com`;
  const password = 'segredo123';
  await api('POST', '/user', {
    name: 'Lia', email, phone: '+5511987654321', password, token: null, lang: 'pt-BR',
  });
  const code = await waitFor('the verification mail', () => mailedCode(email));
  const { token, user } = await api('POST', '/auth', { email, password, lang: 'pt-BR' });
  await api('POST', '/email/verify-code', { code }, token);
  const created = await api('POST', '/enterprise', {
    name: 'Janela SA', user_id: user.id, description: '', photo: '', links: [],
    is_new_enterprise: false,
  }, token);
  return { email, password, token, user, company: created.enterprise ?? created };
}

describe('the client in the desktop window', () => {
  let host;
  let bar;
  before(async () => {
    host = await launchHost();
    await waitFor('the sign-in screen', async () => (await path(host.session)) === '/login');
    const rect = await host.session.windowRect();
    const frame = geometry(findWindow('TOVU'));
    const height = frame.height - (rect.y - frame.y) * 2 - rect.height;
    bar = {
      // A strip of the title bar right of its buttons, clear of the title.
      colours: () => pixels(rect.x + 140, rect.y + 4, 200, height - 8),
      // The sidebar, back and forward symbols drawn on the bar's background.
      buttons: (background) => shapesOn(background, rect.x, rect.y + 4, 130, height - 8),
      press: ([from, to]) =>
        execFileSync('xdotool', [
          'mousemove', '--sync', String(Math.round((from + to) / 2)),
          String(rect.y + Math.floor(height / 2)), 'click', '1',
        ]),
    };
  });
  after(async () => {
    await closeHost(host);
  });

  const barIs = (colour) =>
    waitFor(`a title bar in ${colour}`, () => bar.colours().every((c) => c === colour));

  it('paints the title bar in the colours of the theme, live and after a restart', async () => {
    // The sign-in screen is always light; the status screen follows the theme.
    await barIs(LIGHT);
    await host.session.navigate(`${APP_ORIGIN}/status`);
    await waitForServiceState(host.session, 'reachable');
    await barIs(LIGHT);

    // The theme as the client keeps it, applied at start.
    await host.session.execute(() => localStorage.setItem('theme', 'dark'));
    await host.session.navigate(`${APP_ORIGIN}/status`);
    await waitForServiceState(host.session, 'reachable');
    assert.equal(await host.session.execute(() => document.documentElement.className), 'dark');
    await barIs(DARK);

    // A theme change while running: the root's classes change and the bar follows.
    await host.session.execute(() => {
      document.documentElement.classList.replace('dark', 'light');
    });
    await barIs(LIGHT);
    await host.session.execute(() => {
      document.documentElement.classList.replace('light', 'dark');
    });
    await barIs(DARK);
    // Forced light wins over the dark theme.
    await host.session.execute(() => {
      document.documentElement.classList.add('force-light');
    });
    await barIs(LIGHT);

    await host.session.execute(() => localStorage.setItem('theme', 'light'));
    await host.session.navigate(`${APP_ORIGIN}/login`);
    await barIs(LIGHT);
  });

  it('enables the back button on navigation, and its press goes back', async () => {
    const { token, user, company } = await accountWithCompany();
    await host.session.execute((t, u) => {
      localStorage.setItem('token', t);
      localStorage.setItem('user', JSON.stringify(u));
    }, token, user);
    await host.session.navigate(`${APP_ORIGIN}/`);
    const home = `/c/${company.uuid}`;
    await waitFor('the company home', async () => (await path(host.session)) === home);
    await waitFor('the shell', () => host.session.exists('[data-testid="sidebar-layout"]'));
    await host.session.execute(() => {
      window.__sameDocument = true;
    });
    const shellIs = (what) => waitFor(what, () =>
      host.session.exists('[data-testid="sidebar-layout"]'));
    await barIs(LIGHT);
    const [sidebar, back, forward] = bar.buttons(LIGHT);
    assert.ok(sidebar && back && forward, 'the title bar shows its buttons');

    // At the first entry of the client's history the back button is off: its press is ignored.
    bar.press(back);
    const notes = await host.session.find('[data-nav="notes"]');
    await host.session.command('POST', `/element/${notes}/click`, {});
    await waitFor('the notes', async () => (await path(host.session)) === `${home}/notes`);

    bar.press(back);
    await waitFor('the way back', async () => (await path(host.session)) === home);
    bar.press(forward);
    await waitFor('the way forward again', async () => (await path(host.session)) === `${home}/notes`);
    bar.press(back);
    await waitFor('back once more', async () => (await path(host.session)) === home);
    assert.equal(await host.session.execute(() => window.__sameDocument), true);

    // The sidebar button collapses and expands the sidebar.
    const collapsed = () => host.session.exists('[data-testid="sidebar"][data-collapsed="true"]');
    bar.press(sidebar);
    await waitFor('a collapsed sidebar', collapsed);
    bar.press(sidebar);
    await waitFor('the sidebar again', async () => !(await collapsed()));
    await shellIs('the shell still there');

    // Signed out again for the next test.
    await host.session.execute(() => localStorage.clear());
    await host.session.navigate(`${APP_ORIGIN}/login`);
  });

  it('takes a link opened while running to its screen', async () => {
    const second = await runToExit(hostBinary, ['tovu://app/c/abc-123/chat?m=7']);
    assert.equal(second.code, 0, second.stderr);
    // Signed out, the company's address asks for a sign-in that leads back to it.
    await waitFor('the linked address', async () =>
      (await address(host.session)) === `/login?redirect=${encodeURIComponent('/c/abc-123/chat?m=7')}`);
    // An address that would leave the application is ignored: the next link, delivered after
    // it, is the only step in the history.
    const index = () => host.session.execute(() => window.history.state?.idx);
    const before = await index();
    const ignored = await runToExit(hostBinary, ['tovu://app//evil.example/x']);
    assert.equal(ignored.code, 0, ignored.stderr);
    const next = await runToExit(hostBinary, ['tovu://app/status']);
    assert.equal(next.code, 0, next.stderr);
    await waitFor('the status screen', async () => (await path(host.session)) === '/status');
    assert.equal(await index(), before + 1);
  });
});

describe('the client started by a link', () => {
  let host;
  before(async () => {
    host = await launchHost(['tovu://app/status?from=launch']);
  });
  after(async () => {
    await closeHost(host);
  });

  it('goes to the link after sign-in instead of a company, once per run', async () => {
    // Signed out, the link waits for the sign-in.
    await waitFor('the sign-in screen', async () => (await path(host.session)) === '/login');
    const { email, password, company } = await accountWithCompany();
    const type = async (css, text) => {
      const field = await host.session.find(css);
      await host.session.command('POST', `/element/${field}/value`, { text });
    };
    await type('input[name="email"]', email);
    await type('input[name="password"]', password);
    const submit = await host.session.find('form button[type="submit"]');
    await host.session.command('POST', `/element/${submit}/click`, {});
    await waitFor('the linked screen', async () => (await address(host.session)) === '/status?from=launch');
    await waitForServiceState(host.session, 'reachable');

    // A new document of the same run goes home: the link was used.
    await host.session.navigate(`${APP_ORIGIN}/`);
    await waitFor('the company home', async () => (await path(host.session)) === `/c/${company.uuid}`);

    // Signed out again: the hosts of later tests share this one's storage.
    await host.session.execute(() => localStorage.clear());
    await host.session.navigate(`${APP_ORIGIN}/login`);
  });
});
