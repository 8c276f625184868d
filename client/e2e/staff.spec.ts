import { expect, test } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createStaffAccount, freshEmail } from './accounts';

test.describe('staff panel sign-in against the real service', () => {
  const email = freshEmail('staff');
  const password = 'painel-seguro-2026';

  test.beforeAll(() => {
    createStaffAccount(email, password);
  });

  test('wrong credentials show the service message', async ({ page }) => {
    await page.goto('/admin/login');
    await page.getByLabel('E-mail', { exact: true }).fill(email);
    await page.getByLabel('Senha', { exact: true }).fill('not-the-password');
    await page.getByRole('button', { name: 'Entrar no painel' }).click();
    await expect(page.getByTestId('admin-login-error')).toHaveText('Credenciais inválidas.');
    await expectAccessible(page, 'the staff sign-in with its error');
    expect(await page.evaluate(() => localStorage.getItem('tovu_admin_token'))).toBeNull();
  });

  test('the guard remembers the page; signing in returns there and survives a reload', async ({
    page,
  }) => {
    await page.goto('/admin/dashboard?tab=1');
    await expect(page).toHaveURL(/\/admin\/login$/);
    await expect(page.locator('html')).toHaveClass(/force-light/);

    await page.getByLabel('E-mail', { exact: true }).fill(`  ${email}  `);
    await page.getByLabel('Senha', { exact: true }).fill(password);
    await page.getByRole('button', { name: 'Entrar no painel' }).click();

    await expect(page).toHaveURL(/\/admin\/dashboard\?tab=1$/);
    await expect(page.getByTestId('staff-user')).toContainText(email);
    expect(
      await page.evaluate(() => localStorage.getItem('tovu_admin_token_expires_at')),
    ).not.toBeNull();

    await page.reload();
    await expect(page.getByTestId('staff-user')).toContainText(email);
    await expectAccessible(page, 'the staff panel');

    // The user's session is separate: the workspace still asks for its own sign-in.
    await page.goto('/');
    await expect(page).toHaveURL(/\/login$/);

    await page.goto('/admin/login');
    await expect(page).toHaveURL(/\/admin\/releases$/);
    await page.getByRole('button', { name: 'Sair' }).click();
    await expect(page).toHaveURL(/\/admin\/login$/);
    expect(await page.evaluate(() => localStorage.getItem('tovu_admin_token'))).toBeNull();
  });
});
