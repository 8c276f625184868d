import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';

import { findWindow, geometry, pixels, shapesOn } from './desktop.mjs';
import { FakeNotifications } from './fake-notifications.mjs';
import { closeHost, invoke, launchHost, waitForServiceState } from './harness.mjs';
import { waitFor } from './webdriver.mjs';

const PURPLE = '#5A1880';

// What the page heard of an event since `listenTo` began.
const listenTo = (session, event) =>
  session.executeAsync(async (name) => {
    window.__heard = window.__heard ?? {};
    window.__heard[name] = [];
    await window.__TOVU_HOST__.listen(name, (e) => window.__heard[name].push(e.payload));
    await window.__TOVU_HOST__.ready();
    return null;
  }, event);
const heard = (session, event) => session.execute((name) => window.__heard[name], event);

describe('the native features', () => {
  let host;
  let notifications;
  before(async () => {
    notifications = await FakeNotifications.start();
    host = await launchHost();
    await waitForServiceState(host.session, 'reachable');
    // The client paints the title bar in its own colour once it has loaded; after that, these
    // tests set the colour themselves (a purple bar with light symbols).
    const rect = await host.session.windowRect();
    await waitFor("the client's title-bar colour", () =>
      pixels(rect.x + 130, rect.y + 4, 800, 1).every((c) => c === '#F4F4F5'),
    );
    await invoke(host.session, 'set_titlebar_color', { r: 90, g: 24, b: 128, dark: true });
    await waitFor('the purple title bar', () =>
      pixels(rect.x + 130, rect.y + 4, 800, 1).every((c) => c === PURPLE),
    );
  });
  after(async () => {
    await closeHost(host);
    if (notifications) await notifications.stop();
  });

  it('posts a chat notification with title and body, replacing one of the same id', async () => {
    const send = (identifier, title, route = '/chat/1') =>
      invoke(host.session, 'send_chat_notification', {
        title, body: `corpo de ${title}`, route, identifier, threadId: 'c-1',
      });
    assert.deepEqual(await send('n-1', 'Ana'), { value: true });
    const first = await waitFor('the first notice', () => notifications.notified[0]);
    assert.deepEqual([first.summary, first.body], ['Ana', 'corpo de Ana']);
    assert.ok(first.actions.includes('default'), first.actions.join(' '));

    assert.deepEqual(await send('n-1', 'Bia'), { value: true });
    const second = await waitFor('the replacing notice', () => notifications.notified[1]);
    assert.deepEqual([second.summary, second.replaces_id], ['Bia', first.id]);

    assert.deepEqual(await send('n-2', 'Caio'), { value: true });
    const third = await waitFor('a notice of another id', () => notifications.notified[2]);
    assert.equal(third.replaces_id, 0);
    assert.notEqual(third.id, first.id);
  });

  it('hands the route back, byte for byte, as exactly one event per click', async () => {
    await listenTo(host.session, 'chat-notification-clicked');
    for (const route of ['/chat/42?msg=7&q=olá%20mundo#fim', '']) {
      const before = notifications.notified.length;
      await invoke(host.session, 'send_chat_notification', {
        title: 'Ana', body: 'oi', route, identifier: `click-${before}`, threadId: '',
      });
      const notice = await waitFor('the notice', () => notifications.notified[before]);
      const seenBefore = (await heard(host.session, 'chat-notification-clicked')).length;
      notifications.click(notice.id);
      const seen = await waitFor('the click event', async () => {
        const all = await heard(host.session, 'chat-notification-clicked');
        return all.length > seenBefore && all;
      });
      await delay(500);  // a second event would have arrived by now
      assert.deepEqual((await heard(host.session, 'chat-notification-clicked')).slice(seenBefore), [route]);
      assert.equal(seen.length, seenBefore + 1);
    }
    // The module's records reach the host's log file with their target.
    const log = readFileSync(
      join(process.env.XDG_STATE_HOME, 'app.tovu.Desktop', 'logs', 'app.tovu.Desktop.log'), 'utf8');
    assert.match(log, / INFO app_lib::chat_notifications: \[TovuNotif\] requestAuthorization granted=true\n/);
    assert.match(log, / INFO app_lib::chat_notifications: \[TovuNotif\] click → emitting route \/chat\/42\?msg=7/);
  });

  it('tells the idle time, which grows untouched and drops after a key press', async () => {
    const idle = async () => (await invoke(host.session, 'get_idle_seconds', {})).value;
    execFileSync('xdotool', ['key', 'shift']);
    const start = await idle();
    await delay(1500);
    const later = await idle();
    assert.ok(later >= start + 1, `idle ${start} → ${later}`);
    execFileSync('xdotool', ['key', 'shift']);
    const after = await idle();
    assert.ok(after < later && after < 1, `idle ${later} → ${after} after a key press`);
  });

  it('has sidebar, back and forward buttons; disabled back neither emits nor looks enabled', async () => {
    const id = findWindow('TOVU');
    const rect = await host.session.windowRect();
    const frame = geometry(id);
    const barHeight = frame.height - (rect.y - frame.y) * 2 - rect.height;
    const buttons = () => shapesOn(PURPLE, rect.x, rect.y + 4, 130, barHeight - 8);
    assert.equal(buttons().length, 3);
    const [sidebar, back, forward] = buttons();
    const centre = ([from, to]) => Math.round((from + to) / 2);
    const press = (shape) =>
      execFileSync('xdotool', ['mousemove', '--sync', String(centre(shape)), String(rect.y + Math.floor(barHeight / 2)), 'click', '1']);

    await listenTo(host.session, 'titlebar-action');
    for (const [shape, action] of [[sidebar, 'toggle-sidebar'], [back, 'back'], [forward, 'forward']]) {
      const count = (await heard(host.session, 'titlebar-action')).length;
      press(shape);
      await waitFor(`the ${action} event`, async () => (await heard(host.session, 'titlebar-action')).length > count);
      await delay(300);
      assert.deepEqual((await heard(host.session, 'titlebar-action')).slice(count), [action]);
    }

    assert.deepEqual(await invoke(host.session, 'set_nav_enabled', { back: false, forward: true }), { value: null });
    await delay(300);
    const count = (await heard(host.session, 'titlebar-action')).length;
    press(back);
    press(forward);
    await waitFor('the forward event', async () => (await heard(host.session, 'titlebar-action')).length > count);
    await delay(300);
    assert.deepEqual((await heard(host.session, 'titlebar-action')).slice(count), ['forward']);
    execFileSync('xdotool', ['mousemove', '--sync', String(rect.x + 600), String(rect.y + 400)]);
    await delay(200);
    // The disabled symbol is fainter (alpha 0.25 against 0.6 of white on purple).
    const brightness = ([from, to]) =>
      Math.max(
        ...pixels(from, rect.y + 4, to - from + 1, barHeight - 8).map(
          (c) => parseInt(c.slice(1, 3), 16) + parseInt(c.slice(3, 5), 16) + parseInt(c.slice(5, 7), 16),
        ),
      );
    assert.ok(brightness(back) < brightness(forward), `back ${brightness(back)} forward ${brightness(forward)}`);
    await invoke(host.session, 'set_nav_enabled', { back: true, forward: true });
  });

  it('badges the launcher entry: a count, urgency for other text, nothing for null', async () => {
    const badges = () => notifications.records.filter((r) => r.op === 'badge');
    for (const [label, properties] of [
      ['3', { count: 3, 'count-visible': true, urgent: false }],
      ['●', { count: 0, 'count-visible': false, urgent: true }],
      [null, { count: 0, 'count-visible': false, urgent: false }],
    ]) {
      const before = badges().length;
      assert.deepEqual(await invoke(host.session, 'set_dock_badge', { label }), { value: null });
      const badge = await waitFor(`the badge ${label}`, () => badges()[before]);
      assert.deepEqual(badge, { op: 'badge', app_uri: 'application://app.tovu.Desktop.desktop', properties });
    }
  });

  it('hands native URLs to xdg-open as one argument and refuses option-like values', async () => {
    const opened = join(process.env.TOVU_E2E_WORK, 'opened-urls');
    const before = existsSync(opened) ? readFileSync(opened, 'utf8') : '';
    assert.deepEqual(await invoke(host.session, 'open_native_url', { url: 'zoommtg://join?a=1 b' }), { value: true });
    assert.deepEqual(await invoke(host.session, 'open_native_url', { url: '--help' }), { value: false });
    assert.deepEqual(await invoke(host.session, 'open_native_url', { url: 'not a url' }), { value: false });
    assert.equal(readFileSync(opened, 'utf8').slice(before.length), 'zoommtg://join?a=1 b\n');
  });

  it("paints the title bar in the page's colour with dark symbols on a light bar", async () => {
    const rect = await host.session.windowRect();
    const frame = geometry(findWindow('TOVU'));
    const barHeight = frame.height - (rect.y - frame.y) * 2 - rect.height;
    const bar = () => pixels(rect.x + 130, rect.y + 4, 800, barHeight - 8);
    await invoke(host.session, 'set_titlebar_color', { r: 255, g: 255, b: 255, dark: false });
    await waitFor('a white title bar', () => bar().every((c) => c === '#FFFFFF'));
    const symbols = shapesOn('#FFFFFF', rect.x, rect.y + 4, 130, barHeight - 8);
    assert.equal(symbols.length, 3);
    const [from, to] = symbols[2];
    const darkest = pixels(from, rect.y + 4, to - from + 1, barHeight - 8).sort()[0];
    assert.ok(darkest < '#808080', `forward symbol at its darkest ${darkest}`);
    await invoke(host.session, 'set_titlebar_color', { r: 90, g: 24, b: 128, dark: true });
    await waitFor('the purple title bar again', () => bar().every((c) => c === PURPLE));
  });

  it('answers true for a chat notification when no notification service runs', async () => {
    await notifications.stop();
    notifications = null;
    assert.deepEqual(await invoke(host.session, 'send_chat_notification', {
      title: 'Ana', body: 'oi', route: '/chat/1', identifier: 'alone', threadId: '',
    }), { value: true });
  });
});
