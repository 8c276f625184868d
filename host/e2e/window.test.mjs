import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { execFileSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import {
  activate,
  colourCount,
  dragFile,
  findWindow,
  geometry,
  pixels,
  requestClose,
  shapesOn,
} from './desktop.mjs';
import { closeHost, launchHost, waitForServiceState } from './harness.mjs';
import { waitFor } from './webdriver.mjs';

// The title bar takes the page's colour: the client's light theme paints it zinc-100.
const PAGE_COLOUR = '#F4F4F5';

describe('the main window', () => {
  let host;
  let id;
  before(async () => {
    host = await launchHost();
    await waitForServiceState(host.session, 'reachable');
    id = findWindow('TOVU');
  });
  after(async () => {
    await closeHost(host);
  });

  it("opens at 1080 × 720 with a title bar in the page's colour that shows no title text", async () => {
    // The sidebar, back and forward buttons sit at its leading edge; the rest is bare colour.
    const BUTTONS_END = 130;
    const rect = await host.session.windowRect();
    assert.deepEqual([rect.width, rect.height], [1080, 720]);
    const inner = await host.session.execute(() => [window.innerWidth, window.innerHeight]);
    assert.deepEqual(inner, [1080, 720]);

    // Above the page: the title bar, one colour from edge to close button, with no text on it.
    const frame = geometry(id);
    const titleBarTop = rect.y;
    const titleBarHeight = frame.height - (rect.y - frame.y) * 2 - rect.height;
    assert.ok(titleBarHeight > 20, `title bar of ${titleBarHeight} px`);
    await waitFor("the page's colour on the title bar", () =>
      pixels(rect.x + BUTTONS_END, titleBarTop + 4, 800, 1).every((c) => c === PAGE_COLOUR),
    );
    const row = pixels(rect.x + BUTTONS_END, titleBarTop + Math.floor(titleBarHeight / 2), 800, 1);
    const band = pixels(rect.x + BUTTONS_END, titleBarTop + 4, 800, titleBarHeight - 8);
    assert.equal(row.length, 800);
    assert.ok(row.every((c) => c === PAGE_COLOUR), `title bar row: ${[...new Set(row)].join(' ')}`);
    assert.ok(band.every((c) => c === PAGE_COLOUR), `title area: ${[...new Set(band)].join(' ')}`);
    const symbols = shapesOn(PAGE_COLOUR, rect.x, titleBarTop + 4, BUTTONS_END, titleBarHeight - 8);
    assert.equal(symbols.length, 3, `button symbols at ${JSON.stringify(symbols)}`);
    // Below it, the client's first screen is painted on the display (not only in the DOM).
    assert.ok(colourCount(rect.x, rect.y + titleBarHeight, rect.width, rect.height) > 50);
  });

  it('hides on a close request and comes back on activation with its page intact', async () => {
    await host.session.navigate('tovu-app://localhost/status');
    await waitForServiceState(host.session, 'reachable');
    await host.session.execute(() => {
      window.__keptState = 'kept';
    });

    requestClose(id);
    await waitFor('the window to hide', () => !geometry(id).mapped);
    const hidden = await host.session.execute(() => document.visibilityState);
    assert.equal(hidden, 'hidden');

    activate(id);
    await waitFor('the window to come back', () => geometry(id).mapped);
    await waitFor('the page to be visible', async () =>
      (await host.session.execute(() => document.visibilityState)) === 'visible',
    );
    assert.equal(await host.session.execute(() => window.__keptState), 'kept');
    assert.equal(await host.session.url(), 'tovu-app://localhost/status');
    assert.equal(findWindow('TOVU'), id);
  });

  it('lets a dropped file reach the page as a web drop event', async () => {
    await host.session.execute(() => {
      window.__drops = [];
      document.addEventListener('dragover', (e) => e.preventDefault());
      document.addEventListener('drop', (e) => {
        e.preventDefault();
        window.__drops.push([...e.dataTransfer.types]);
      });
    });
    const file = join(process.env.TOVU_E2E_WORK, 'dropped.txt');
    writeFileSync(file, 'dropped on the window');
    const rect = await host.session.windowRect();
    // A synthesised drag can be lost when the machine is busy (the source window misses the
    // press); another gesture is then tried, as a user would.
    let drops = [];
    for (let attempt = 1; attempt <= 3 && drops.length === 0; attempt++) {
      await dragFile(file, [1500, 300], [rect.x + 540, rect.y + 400]);
      const dropped = waitFor('the drop event', async () => {
        const seen = await host.session.execute(() => window.__drops);
        return seen.length > 0 && seen;
      });
      drops = attempt < 3 ? await dropped.catch(() => []) : await dropped;
    }
    assert.equal(drops.length, 1);
    assert.ok(drops[0].includes('text/uri-list'), drops[0].join(' '));
    // The shell did not take the drop (it would have opened the file in the window).
    assert.ok((await host.session.url()).startsWith('tovu-app://localhost/'));
  });

  it('stays as it is when activated while visible', async () => {
    const before = geometry(id);
    activate(id);
    const rect = await host.session.windowRect();
    assert.deepEqual([rect.width, rect.height], [1080, 720]);
    assert.deepEqual(geometry(id), before);
  });

  it('quits on Ctrl+Q', async () => {
    const pid = execFileSync('xdotool', ['getwindowpid', id], { encoding: 'utf8' }).trim();
    assert.ok(existsSync(`/proc/${pid}`));
    execFileSync('xdotool', ['windowfocus', '--sync', id, 'key', 'ctrl+q']);
    await waitFor('the host process to end', () => !existsSync(`/proc/${pid}`));
  });
});
