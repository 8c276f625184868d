import { expect, test, type Locator, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';

const PROBE = 'http://127.0.0.1:49200/ping';

/**
 * Answers the desktop application's loopback probe as a running application would, or refuses it.
 * The answer comes from inside the page: through the test runner, a busy machine can take longer
 * than the 300 ms the probe waits. The test learns of each probe on the side.
 */
async function desktopApp(page: Page, running: boolean): Promise<{ probes: () => number }> {
  let probes = 0;
  await page.exposeFunction('__tovuProbed', () => {
    probes += 1;
  });
  await page.addInitScript(
    ({ probe, answers }) => {
      const realFetch = window.fetch.bind(window);
      const seen = (window as unknown as { __tovuProbed: () => Promise<void> }).__tovuProbed;
      window.fetch = (input, init) => {
        const url = input instanceof Request ? input.url : String(input);
        if (url !== probe) return realFetch(input, init);
        void seen();
        return answers
          ? Promise.resolve(new Response('ok'))
          : Promise.reject(new TypeError('Failed to fetch'));
      };
    },
    { probe: PROBE, answers: running },
  );
  return { probes: () => probes };
}

type Scroll = 'top' | 'end' | 'focus';

/**
 * How many of five points across the element (its centre and near its corners) another element
 * covers, after the page is scrolled to its top, to its end, or by focusing the element from the
 * top. Null when the element is not wholly in sight there (outside the viewport, or clipped by
 * the box it scrolls in), so that nothing can be said.
 */
function coveredPoints(element: Locator, scroll: Scroll): Promise<number | null> {
  return element.evaluate((node, how) => {
    const clips: Element[] = [];
    for (let box = node.parentElement; box; box = box.parentElement) {
      if (getComputedStyle(box).overflowY !== 'visible') clips.push(box);
    }
    for (const box of [...clips, document.scrollingElement]) {
      box?.scrollTo(0, how === 'end' ? box.scrollHeight : 0);
    }
    if (how === 'focus') {
      // Focus scrolls only when it moves.
      (node as HTMLElement).blur();
      (node as HTMLElement).focus();
    }
    let top = 0;
    let bottom = window.innerHeight;
    for (const clip of clips) {
      const box = clip.getBoundingClientRect();
      top = Math.max(top, box.top);
      bottom = Math.min(bottom, box.bottom);
    }
    const box = node.getBoundingClientRect();
    if (box.top < top || box.bottom > bottom) return null;
    const inset = 3;
    const points: [number, number][] = [
      [box.left + box.width / 2, box.top + box.height / 2],
      [box.left + inset, box.top + inset],
      [box.right - inset, box.top + inset],
      [box.left + inset, box.bottom - inset],
      [box.right - inset, box.bottom - inset],
    ];
    return points.filter(([x, y]) => {
      const hit = document.elementFromPoint(x, y);
      return hit === null || !node.contains(hit);
    }).length;
  }, scroll);
}

test.describe('the link opener page in a browser', () => {
  test('tries the desktop application, offers the browser after 1,500 ms, and continue goes to the path', async ({
    page,
  }) => {
    await desktopApp(page, false);
    // The clock stops once the application has started (its start needs timers), then the page
    // opens the link as a click on an address of the application would.
    await page.clock.install();
    await page.goto('/status');
    await expect(page.getByTestId('service-status')).toHaveAttribute('data-state', 'reachable');
    await page.clock.pauseAt(Date.now() + 60_000);
    await page.evaluate(() => {
      history.pushState(null, '', '/open?to=%2Fstatus%3Fx%3D1');
      dispatchEvent(new PopStateEvent('popstate'));
    });

    const openPage = page.getByTestId('open-page');
    await expect(openPage).toHaveAttribute('data-phase', 'trying');
    await expect(page.getByText('Abrindo o Tovu no aplicativo para desktop…')).toBeVisible();
    await page.clock.runFor(1_400);
    await expect(openPage).toHaveAttribute('data-phase', 'trying');
    await page.clock.runFor(100);
    await expect(openPage).toHaveAttribute('data-phase', 'offer');
    await expect(page.getByText('Não foi possível abrir o aplicativo para desktop.')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Tentar novamente' })).toBeVisible();

    await page.getByRole('button', { name: 'Continuar no navegador' }).click();
    await expect(page).toHaveURL(/\/status\?x=1$/);
    await page.clock.resume();
    await expect(page.getByTestId('service-status')).toHaveAttribute('data-state', 'reachable');
  });

  test('a path that would leave the application falls back to the start', async ({ page }) => {
    await desktopApp(page, false);
    await page.clock.install();
    await page.goto('/open?to=%2F%2Fevil.example%2Fx');
    // The page's wait starts once its lazily loaded screen is up; time runs on from there.
    await expect(page.getByTestId('open-page')).toHaveAttribute('data-phase', 'trying');
    await page.clock.runFor(1_500);
    await page.getByRole('button', { name: 'Continuar no navegador' }).click();
    // Time runs again for the start's own work (the session check leads to the sign-in screen).
    await page.clock.resume();
    // The start needs a session: the signed-out visitor lands on the sign-in screen of this site.
    await expect(page).toHaveURL(/\/login$/);
    expect(new URL(page.url()).host).toBe(new URL(test.info().project.use.baseURL ?? '').host);
  });
});

test.describe("the browser's desktop-app bar", () => {
  test('shows when nothing answers on the loopback port and stays hidden after dismissal', async ({
    page,
  }) => {
    const app = await desktopApp(page, false);
    await page.goto('/login');
    const bar = page.getByTestId('desktop-app-bar');
    await expect(bar).toBeVisible();
    await expect(bar).toContainText('O Tovu também tem um aplicativo para desktop.');
    await expectAccessible(page, 'the sign-in screen with the desktop-app bar');
    await expect(bar.getByRole('link', { name: 'Baixar o aplicativo' })).toHaveAttribute(
      'href',
      /^https?:\/\/.+/,
    );
    await expect.poll(app.probes).toBe(1);

    const before = Date.now();
    await bar.getByRole('button', { name: 'Dispensar' }).click();
    await expect(bar).toBeHidden();
    const stored = Number(
      await page.evaluate(() => localStorage.getItem('tovu:desktop-banner-dismissed')),
    );
    expect(stored).toBeGreaterThanOrEqual(before);

    await page.reload();
    await expect(page.getByRole('heading', { name: 'Entrar' })).toBeVisible();
    await expect(bar).toBeHidden();
    // Dismissed: the bar does not even ask for the application.
    expect(app.probes()).toBe(1);
  });

  for (const viewport of [
    { name: 'a 1280 × 800 window', width: 1280, height: 800 },
    { name: 'a phone-sized window of a computer', width: 390, height: 740 },
  ]) {
    test(`never covers the page's content in ${viewport.name}`, async ({ page }) => {
      await page.setViewportSize(viewport);
      await desktopApp(page, false);
      await page.goto('/sign-up');
      await expect(page.getByTestId('desktop-app-bar')).toBeVisible();
      // The form with every field's error showing is at its tallest.
      const submit = page.getByRole('button', { name: 'Criar conta' });
      await submit.click();
      await expect(page.getByText('O nome é obrigatório.')).toBeVisible();

      const seen: Scroll[] = [];
      for (const scroll of ['top', 'end', 'focus'] as const) {
        const covered = await coveredPoints(submit, scroll);
        if (covered === null) continue;
        seen.push(scroll);
        expect(covered, `${scroll}: points of the button under something else`).toBe(0);
      }
      // Reached by focus at least (the keyboard's way), so the check above said something.
      expect(seen).toContain('focus');
    });
  }

  test('stays hidden while the desktop application answers', async ({ page }) => {
    const app = await desktopApp(page, true);
    await page.goto('/login');
    await expect(page.getByRole('heading', { name: 'Entrar' })).toBeVisible();
    await expect.poll(app.probes).toBe(1);
    await expect(page.getByTestId('desktop-app-bar')).toBeHidden();
  });
});
