import { expect, test } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createVerifiedAccount } from './accounts';
import { createCompany } from './companies';
import { openUserMenu, signIn } from './pages';

test.describe('language and theme against the real service', () => {
  test('switching theme and language applies them, saves them and survives a reload', async ({
    page,
    request,
  }) => {
    const account = await createVerifiedAccount(request, 'Helena');
    await createCompany(request, account, 'Helena ME');
    await signIn(page, account.email, account.password);
    const token = await page.evaluate(() => localStorage.getItem('token'));
    const auth = { Authorization: `Bearer ${String(token)}` };

    await openUserMenu(page);
    await page.getByRole('radio', { name: 'Escuro' }).click();
    await expect(page.locator('html')).toHaveClass(/\bdark\b/);
    await expect(page.locator('html')).not.toHaveClass(/force-light/);
    await expectAccessible(page, 'the user menu in the dark theme');
    await expect
      .poll(async () =>
        JSON.stringify(await (await request.get('/api/user-theme', { headers: auth })).json()),
      )
      .toContain('dark');

    await page.getByTestId('language-select').selectOption('en');
    await expect(page.getByRole('heading', { name: 'Hello, Helena!' })).toBeVisible();
    await expect
      .poll(async () =>
        JSON.stringify(await (await request.get('/api/user-language', { headers: auth })).json()),
      )
      .toContain('en');

    await page.reload();
    await expect(page.getByRole('heading', { name: 'Hello, Helena!' })).toBeVisible();
    await expect(page.locator('html')).toHaveClass(/\bdark\b/);
    await expectAccessible(page, 'the company home, dark, in English');

    // The public screens stay light whatever the theme.
    await openUserMenu(page);
    await page.getByRole('button', { name: 'Sign out' }).click();
    await expect(page).toHaveURL(/\/login$/);
    await expect(page.locator('html')).toHaveClass(/force-light/);
  });

  test('the sign-in result brings the saved preferences to a new browser', async ({
    page,
    request,
  }) => {
    const account = await createVerifiedAccount(request, 'Igor', 'en');
    await createCompany(request, account, 'Igor Inc');
    const saved = await request.post('/api/user-theme', {
      data: { theme: 'dark' },
      headers: { Authorization: `Bearer ${account.token}` },
    });
    expect(saved.ok()).toBe(true);

    await signIn(page, account.email, account.password);
    await expect(page.getByRole('heading', { name: 'Hello, Igor!' })).toBeVisible();
    await expect(page.locator('html')).toHaveClass(/\bdark\b/);
    expect(await page.evaluate(() => localStorage.getItem('theme'))).toBe('dark');
  });
});
