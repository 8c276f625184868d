import { expect, test, type BrowserContext, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { addMembership, createCompany, type CompanyRecord } from './companies';
import { companyHomeUrl, openUserMenu } from './pages';
import { joined, nextFrame } from './realtime-frames';
import { openSignedIn, seedAccount, type SeededAccount } from './seeded-accounts';

const MINUTE = 60_000;

interface Announcement {
  readonly status: string;
  readonly is_auto?: boolean;
}

/** Every page of the context records the status changes it announces to itself. */
async function recordStatusChanges(context: BrowserContext) {
  await context.addInitScript(() => {
    const seen: unknown[] = [];
    Object.assign(window, { __statusChanges: seen });
    window.addEventListener('tovu:manual-status-change', (event) => {
      seen.push((event as CustomEvent<unknown>).detail);
    });
  });
}

function statusChanges(page: Page): Promise<Announcement[]> {
  return page.evaluate(
    () => (window as unknown as { __statusChanges: Announcement[] }).__statusChanges,
  );
}

/** The last status change a page announced, as "status" or "status auto". */
async function lastChange(page: Page): Promise<string | null> {
  const last = (await statusChanges(page)).at(-1);
  return last ? `${last.status}${last.is_auto === true ? ' auto' : ''}` : null;
}

async function openTab(context: BrowserContext, account: SeededAccount, company: CompanyRecord) {
  const page = await context.newPage();
  // Status changes travel on the company channel.
  const listening = joined(page, `private-enterprise.${String(company.id)}`);
  await openSignedIn(page, account);
  await expect(page).toHaveURL(companyHomeUrl(company.uuid));
  // Presence starts once the home has loaded; a tab that is still starting when the clock jumps
  // would count its start as input after the jump.
  await page.waitForLoadState('networkidle');
  await listening;
  return page;
}

function awaySwitch(page: Page) {
  return page.getByTestId('away-mode-switch');
}

function memberDot(page: Page, userId: number) {
  return page.locator(`[data-testid="online-member"][data-user-id="${String(userId)}"]`);
}

test.describe('presence and idle detection against the real service', () => {
  test('two tabs of one user share one idle clock and one manual status', async ({
    browser,
    request,
  }) => {
    const account = await seedAccount(request, 'Helena');
    const company = await createCompany(request, account, 'Ausência SA');
    const context = await browser.newContext();
    try {
      await recordStatusChanges(context);
      await context.clock.install();
      const first = await openTab(context, account, company);
      const second = await openTab(context, account, company);

      // Thirty minutes without input: both tabs go away on their own.
      await context.clock.fastForward(31 * MINUTE);
      await expect.poll(() => lastChange(first)).toBe('absent auto');
      await expect.poll(() => lastChange(second)).toBe('absent auto');

      // Input in one tab counts in the other: the second tab comes back too.
      await first.mouse.move(40, 300);
      await first.mouse.move(60, 320);
      await expect.poll(() => lastChange(first)).toBe('online');
      await expect.poll(() => lastChange(second)).toBe('online');

      // Away mode chosen in the second tab reaches the first, through the page and the service.
      await openUserMenu(second);
      await expect(awaySwitch(second)).toHaveAttribute('aria-checked', 'false');
      await expectAccessible(second, 'the user menu with the away switch');
      await awaySwitch(second).click();
      await expect(awaySwitch(second)).toHaveAttribute('aria-checked', 'true');
      await expect(second.getByText('Modo ausente ativado')).toBeVisible();
      await expect.poll(() => lastChange(first)).toBe('absent');
      await openUserMenu(first);
      await expect(awaySwitch(first)).toHaveAttribute('aria-checked', 'true');

      // A manual absence outlives input and the idle threshold in either tab.
      await context.clock.fastForward(31 * MINUTE);
      await first.mouse.move(200, 200);
      await second.mouse.move(200, 200);
      await expect(awaySwitch(first)).toHaveAttribute('aria-checked', 'true');
      await expect(awaySwitch(second)).toHaveAttribute('aria-checked', 'true');
      for (const page of [first, second]) {
        const changes = await statusChanges(page);
        const afterManual = changes.slice(
          changes.findLastIndex((c) => c.status === 'absent' && c.is_auto !== true),
        );
        expect(afterManual.map((c) => c.status)).not.toContain('online');
      }

      // Switching it off in the first tab ends it in both.
      await awaySwitch(first).click();
      await expect(awaySwitch(first)).toHaveAttribute('aria-checked', 'false');
      await expect(awaySwitch(second)).toHaveAttribute('aria-checked', 'false');
      await expect.poll(() => lastChange(second)).toBe('online');
    } finally {
      await context.close();
    }
  });

  test('reloading the only tab keeps the user online, to herself and to others', async ({
    browser,
    request,
  }) => {
    const account = await seedAccount(request, 'Lia');
    const company = await createCompany(request, account, 'Recarga Ltda');
    const watcher = await seedAccount(request, 'Mauro');
    addMembership(company, watcher.userId, 'member');
    const context = await browser.newContext();
    const watcherContext = await browser.newContext();
    try {
      const page = await openTab(context, account, company);
      const watcherPage = await openTab(watcherContext, watcher, company);
      await expect(memberDot(page, account.userId)).toHaveAttribute('data-status', 'online');

      // Each reload disconnects the old page, then the new one joins the presence list before its
      // first heartbeat has brought the user back.
      for (let round = 1; round <= 5; round += 1) {
        const settled = Promise.all([
          page.waitForResponse(
            (response) =>
              response.url().endsWith('/api/presence/heartbeat') &&
              response.request().method() === 'POST',
          ),
          joined(page, `presence-enterprise.${String(company.id)}`),
        ]);
        await page.reload();
        await settled;
        await nextFrame(page);
        await expect(memberDot(page, account.userId), `reload ${String(round)}`).toHaveAttribute(
          'data-status',
          'online',
        );
      }
      await expect(memberDot(watcherPage, account.userId)).toHaveAttribute('data-status', 'online');
    } finally {
      await context.close();
      await watcherContext.close();
    }
  });

  test('another member sees the user go away and come back', async ({ browser, request }) => {
    const away = await seedAccount(request, 'Igor');
    const company = await createCompany(request, away, 'Visto Ltda');
    const watcher = await seedAccount(request, 'Joana');
    addMembership(company, watcher.userId, 'member');

    const awayContext = await browser.newContext();
    const watcherContext = await browser.newContext();
    try {
      await awayContext.clock.install();
      const awayPage = await openTab(awayContext, away, company);
      const watcherPage = await openTab(watcherContext, watcher, company);
      await expect(memberDot(watcherPage, away.userId)).toHaveAttribute('data-status', 'online');

      // Idle for thirty minutes: absent, announced by the service.
      await awayContext.clock.fastForward(31 * MINUTE);
      await expect(memberDot(watcherPage, away.userId)).toHaveAttribute('data-status', 'absent');

      // Input brings the user back.
      await awayPage.mouse.move(50, 300);
      await awayPage.mouse.move(80, 320);
      await expect(memberDot(watcherPage, away.userId)).toHaveAttribute('data-status', 'online');

      // The away switch too.
      await openUserMenu(awayPage);
      await awaySwitch(awayPage).click();
      await expect(memberDot(watcherPage, away.userId)).toHaveAttribute('data-status', 'absent');
      await awaySwitch(awayPage).click();
      await expect(memberDot(watcherPage, away.userId)).toHaveAttribute('data-status', 'online');
    } finally {
      await awayContext.close();
      await watcherContext.close();
    }
  });
});
