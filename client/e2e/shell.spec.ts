import { expect, test } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createCompany } from './companies';
import { companyHomeUrl } from './pages';
import { openSignedIn, seedAccount } from './seeded-accounts';

test.describe('the application shell', () => {
  test('the sidebar is dragged, capped, collapsed and remembered', async ({ page, request }) => {
    const account = await seedAccount(request, 'Sofia');
    const company = await createCompany(request, account, 'Barra SA');
    await openSignedIn(page, account);
    await expect(page).toHaveURL(companyHomeUrl(company.uuid));

    const sidebar = page.getByTestId('sidebar');
    const separator = page.getByTestId('sidebar-separator');
    await expect(sidebar).toHaveAttribute('data-collapsed', 'false');
    const box = await separator.boundingBox();
    if (!box) throw new Error('no separator on screen');
    const y = box.y + 200;
    const x = box.x + box.width / 2;

    // Wider than the cap: 322 pixels, stored.
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 60, y, { steps: 4 });
    await page.mouse.move(x + 200, y, { steps: 4 });
    await page.mouse.up();
    await expect.poll(async () => (await sidebar.boundingBox())?.width).toBe(322);
    expect(await page.evaluate(() => localStorage.getItem('tovu:sidebar-width'))).toBe('322');

    // Under 170 pixels: collapsed, and nothing new is stored.
    const wide = await separator.boundingBox();
    if (!wide) throw new Error('no separator on screen');
    const from = wide.x + wide.width / 2;
    await page.mouse.move(from, y);
    await page.mouse.down();
    await page.mouse.move(from - 100, y, { steps: 4 });
    await page.mouse.move(from - 250, y, { steps: 4 });
    await page.mouse.up();
    await expect(sidebar).toHaveAttribute('data-collapsed', 'true');
    await expectAccessible(page, 'the company home with the sidebar collapsed');
    expect(await page.evaluate(() => localStorage.getItem('tovu:sidebar-width'))).toBe('322');

    // The round button brings it back at its last width, which also survives a reload.
    await page.getByTestId('sidebar-toggle').click();
    await expect(sidebar).toHaveAttribute('data-collapsed', 'false');
    await page.reload();
    await expect.poll(async () => (await sidebar.boundingBox())?.width).toBe(322);
  });

  test('the top bar follows the address and the shortcuts reach the shell', async ({
    page,
    request,
  }) => {
    const account = await seedAccount(request, 'Tomás');
    const company = await createCompany(request, account, 'Topo SA');
    await openSignedIn(page, account);
    await expect(page).toHaveURL(companyHomeUrl(company.uuid));

    const nav = (id: string) => page.locator(`[data-nav="${id}"]`);
    await expect(nav('home')).toHaveAttribute('aria-current', 'page');
    await nav('calendar').click();
    await expect(page).toHaveURL(new RegExp(`/c/${company.uuid}/my-tasks/calendar$`));
    await expect(nav('calendar')).toHaveAttribute('aria-current', 'page');
    await expect(nav('tasks')).not.toHaveAttribute('aria-current', 'page');
    await expectAccessible(page, 'the calendar, not built yet');

    const search = page.getByRole('button', { name: 'Buscar', exact: true });
    await expect(search).toHaveAttribute('aria-pressed', 'false');
    await page.keyboard.press('Control+k');
    await expect(search).toHaveAttribute('aria-pressed', 'true');
    await expectAccessible(page, 'the top bar with search open');
    await page.keyboard.press('Control+k');
    await expect(search).toHaveAttribute('aria-pressed', 'false');

    // The last place inside the company is remembered for the next visit.
    await nav('notes').click();
    await expect(page).toHaveURL(new RegExp(`/c/${company.uuid}/notes$`));
    const record = await page.evaluate(() => {
      const key = Object.keys(localStorage).find((name) => name.startsWith('layout_nav_v1_'));
      return key
        ? (JSON.parse(localStorage.getItem(key) ?? '{}') as { lastMainRoute?: string })
        : null;
    });
    expect(record?.lastMainRoute).toBe(`/c/${company.uuid}/notes`);
  });
});
