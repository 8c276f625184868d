import { expect, test } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createVerifiedAccount, freshEmail, PASSWORD, type VerifiedAccount } from './accounts';
import { createCompany, type CompanyRecord } from './companies';
import {
  companyHomeUrl,
  openUserMenu,
  persistedQueryCount,
  signIn,
  signInThroughForm,
  storageSizes,
} from './pages';

test.describe('signing in and out against the real service', () => {
  let account: VerifiedAccount;
  let company: CompanyRecord;

  test.beforeAll(async ({ request }) => {
    account = await createVerifiedAccount(request, 'Bruno');
    company = await createCompany(request, account, 'Bruno ME');
  });

  for (const { language, button, message } of [
    { language: 'pt-BR', button: 'Entrar', message: 'E-mail ou senha incorretos!' },
    { language: 'en', button: 'Sign in', message: 'Incorrect email/password!' },
  ]) {
    test(`a wrong password shows incorrect_login_data (${language})`, async ({ page }) => {
      await page.goto('/login');
      if (language === 'en') await page.getByRole('button', { name: 'English' }).click();
      await page.locator('input[name="email"]').fill(account.email);
      await page.locator('input[name="password"]').fill('wrong-password-1');
      await page.getByRole('button', { name: button, exact: true }).click();
      await expect(page.getByTestId('login-error')).toHaveText(message);
      await expectAccessible(page, `the sign-in error (${language})`);
      await expect(page).toHaveURL(/\/login$/);
      expect(await page.evaluate(() => localStorage.getItem('token'))).toBeNull();
    });
  }

  for (const { language, message } of [
    { language: 'pt-BR', message: 'Email inválido' },
    { language: 'en', message: 'Invalid email' },
  ]) {
    test(`an invalid address is refused before asking the service (${language})`, async ({
      page,
    }) => {
      await page.goto('/login');
      if (language === 'en') await page.getByRole('button', { name: 'English' }).click();
      const asked = { service: false };
      page.on('request', (sent) => {
        if (sent.url().endsWith('/api/auth')) asked.service = true;
      });
      await page.locator('input[name="email"]').fill('not-an-address');
      await page.locator('input[name="password"]').fill(PASSWORD);
      await page.locator('button[type="submit"]').click();
      await expect(page.getByText(message, { exact: true })).toBeVisible();
      expect(asked.service).toBe(false);
    });
  }

  test('after sign-in the remembered address is opened, never another site', async ({ page }) => {
    await page.goto('/login?redirect=%2Fstatus%3Fx%3D1');
    await signInThroughForm(page, account.email, account.password);
    await expect(page).toHaveURL(/\/status\?x=1$/);

    await page.evaluate(() => {
      localStorage.clear();
    });
    await page.goto('/login?redirect=%2F%2Fevil.example');
    await signInThroughForm(page, account.email, account.password);
    await expect(page).toHaveURL(/^http:\/\/127\.0\.0\.1:\d+\/c\//);
    await expect(page.getByTestId('signed-in-user')).toContainText(account.email);
  });

  test('a reload keeps the session and checks it with the service', async ({ page }) => {
    await signIn(page, account.email, account.password);
    const checked = page.waitForResponse(
      (response) => response.url().endsWith('/api/auth/me') && response.status() === 200,
    );
    await page.reload();
    await checked;
    await expect(page.getByTestId('signed-in-user')).toContainText(account.email);
    await expect(page).toHaveURL(companyHomeUrl(company.uuid));
  });

  test('sign-out clears both storages and the stored cache', async ({ page }) => {
    await signIn(page, account.email, account.password);
    expect((await storageSizes(page)).local).toBeGreaterThan(0);

    await openUserMenu(page);
    await page.getByRole('button', { name: 'Sair' }).click();

    await expect(page).toHaveURL(/\/login$/);
    await expect.poll(() => storageSizes(page)).toEqual({ local: 0, session: 0 });
    await expect.poll(() => persistedQueryCount(page)).toBeNull();
    // Nothing signs the page back in.
    await page.reload();
    await expect(page.getByRole('heading', { name: 'Entrar' })).toBeVisible();
  });

  test('a session ended elsewhere signs out with the expired-session notice', async ({
    page,
    request,
  }) => {
    await signIn(page, account.email, account.password);
    // The company home's own reads finish first, so that the request below is the first to
    // meet the ended session.
    await page.waitForLoadState('networkidle');
    const token = await page.evaluate(() => localStorage.getItem('token'));
    const ended = await request.post('/api/auth/logout', {
      headers: { Authorization: `Bearer ${String(token)}` },
    });
    expect(ended.ok()).toBe(true);

    // Any authenticated request outside /auth now meets a 401: opening the user menu reads the
    // company list. The page's own presence heartbeat may meet the ended session first; either
    // one signs out.
    await Promise.race([
      page
        .getByTestId('user-menu-trigger')
        .click()
        .catch(() => undefined),
      page.waitForURL(/\/login$/),
    ]);

    await expect(page.getByText('Sessão expirada. Fazendo logout...')).toBeVisible();
    await expect(page).toHaveURL(/\/login$/);
    await expect.poll(() => storageSizes(page)).toEqual({ local: 0, session: 0 });
  });

  test('an unverified account is sent to the code screen', async ({ page, request }) => {
    const email = freshEmail('unverified');
    const created = await request.post('/api/user', {
      data: { name: 'Caio', email, phone: '+5511987654321', password: PASSWORD, token: null },
    });
    expect(created.ok()).toBe(true);
    await page.goto('/login');
    await signInThroughForm(page, email, PASSWORD);
    await expect(page).toHaveURL(/\/verify-email$/);
    await page.goto('/');
    await expect(page).toHaveURL(/\/verify-email$/);
  });
});
