import { expect, test } from '@playwright/test';
import { createVerifiedAccount } from './accounts';
import { signIn } from './pages';

test.describe('language and theme against the real service', () => {
  test('switching theme and language applies them, saves them and survives a reload', async ({
    page,
    request,
  }) => {
    const account = await createVerifiedAccount(request, 'Helena');
    await signIn(page, account.email, account.password);
    const token = await page.evaluate(() => localStorage.getItem('token'));
    const auth = { Authorization: `Bearer ${String(token)}` };

    await page.getByRole('radio', { name: 'Escuro' }).click();
    await expect(page.locator('html')).toHaveClass(/\bdark\b/);
    await expect(page.locator('html')).not.toHaveClass(/force-light/);
    await expect
      .poll(async () =>
        JSON.stringify(await (await request.get('/api/user-theme', { headers: auth })).json()),
      )
      .toContain('dark');

    await page.getByTestId('language-select').selectOption('en');
    await expect(page.getByRole('heading', { name: 'You are signed in' })).toBeVisible();
    await expect
      .poll(async () =>
        JSON.stringify(await (await request.get('/api/user-language', { headers: auth })).json()),
      )
      .toContain('en');

    await page.reload();
    await expect(page.getByRole('heading', { name: 'You are signed in' })).toBeVisible();
    await expect(page.locator('html')).toHaveClass(/\bdark\b/);

    // The public screens stay light whatever the theme.
    await page.getByRole('button', { name: 'Sign out' }).click();
    await expect(page).toHaveURL(/\/login$/);
    await expect(page.locator('html')).toHaveClass(/force-light/);
  });

  test('the sign-in result brings the saved preferences to a new browser', async ({
    page,
    request,
  }) => {
    const account = await createVerifiedAccount(request, 'Igor', 'en');
    const signedIn = await request.post('/api/auth', {
      data: { email: account.email, password: account.password },
    });
    const { token } = (await signedIn.json()) as { token: string };
    const saved = await request.post('/api/user-theme', {
      data: { theme: 'dark' },
      headers: { Authorization: `Bearer ${token}` },
    });
    expect(saved.ok()).toBe(true);

    await signIn(page, account.email, account.password);
    await expect(page.getByRole('heading', { name: 'You are signed in' })).toBeVisible();
    await expect(page.locator('html')).toHaveClass(/\bdark\b/);
    expect(await page.evaluate(() => localStorage.getItem('theme'))).toBe('dark');
  });
});
