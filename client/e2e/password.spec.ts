import { expect, test } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createVerifiedAccount } from './accounts';
import { codeIn, linkIn, nextMailTo, outboxSnapshot } from './outbox';
import { signIn } from './pages';

test.describe('forgotten password against the real service', () => {
  test('request, code from the outbox, new password, then sign in with it', async ({
    page,
    request,
  }) => {
    const account = await createVerifiedAccount(request, 'Fabi');
    await page.goto('/login');
    await page.getByRole('link', { name: 'Esqueceu sua senha?' }).click();
    await expect(page).toHaveURL(/\/forgot-password$/);
    await expectAccessible(page, 'the forgotten-password request');

    await page.getByLabel('E-mail', { exact: true }).fill(account.email);
    const seen = outboxSnapshot();
    await page.getByRole('button', { name: 'Enviar código' }).click();
    const mail = await nextMailTo(account.email, seen);

    await page.getByTestId('code-input').fill('zzzzzz');
    await expect(page.getByText('Código inválido.')).toBeVisible();
    await expectAccessible(page, 'the forgotten-password code with a wrong code');
    // Typed in lower case, sent upper-cased.
    await page.getByTestId('code-input').fill(codeIn(mail).toLowerCase());

    // The sign-up rule, and a message that says exactly it.
    await page.getByLabel('Nova senha', { exact: true }).fill('curta1');
    await page.getByLabel('Confirme a senha', { exact: true }).fill('curta1');
    await page.getByRole('button', { name: 'Alterar senha' }).click();
    await expect(
      page.getByText(
        'A senha deve ter pelo menos 8 caracteres, com pelo menos uma letra e um número.',
      ),
    ).toBeVisible();

    const fresh = 'novaSenha42';
    await page.getByLabel('Nova senha', { exact: true }).fill(fresh);
    await page.getByLabel('Confirme a senha', { exact: true }).fill('outraSenha42');
    await page.getByRole('button', { name: 'Alterar senha' }).click();
    await expect(page.getByText('As senhas não coincidem')).toBeVisible();
    await expectAccessible(page, 'the new password with its error');

    await page.getByLabel('Confirme a senha', { exact: true }).fill(fresh);
    await page.getByRole('button', { name: 'Alterar senha' }).click();
    await expect(page.getByTestId('reset-success')).toHaveText(
      'Senha alterada com sucesso! Agora você já pode entrar.',
    );
    await expectAccessible(page, 'the password changed');

    await signIn(page, account.email, fresh);
  });

  test('an address without an account looks the same', async ({ page }) => {
    await page.goto('/forgot-password');
    await page.getByLabel('E-mail', { exact: true }).fill('nobody-here@example.com');
    await page.getByRole('button', { name: 'Enviar código' }).click();
    await expect(page.getByTestId('code-input')).toBeVisible();
  });

  test('the link in the mail sets a new password (English)', async ({ page, request }) => {
    const account = await createVerifiedAccount(request, 'Gil', 'en');
    const seen = outboxSnapshot();
    const asked = await request.post('/api/auth/reset-password', {
      data: { email: account.email, lang: 'en' },
    });
    expect(asked.ok()).toBe(true);
    const link = linkIn(await nextMailTo(account.email, seen));
    expect(link.pathname).toBe('/reset-password');

    await page.goto('/login');
    await page.getByRole('button', { name: 'English' }).click();
    await page.goto(link.pathname + link.search);
    await expect(page.getByLabel('New password', { exact: true })).toBeVisible();
    await expectAccessible(page, 'the reset by link, in English');
    await page.getByLabel('New password', { exact: true }).fill('fromTheLink7');
    await page.getByLabel('Confirm password', { exact: true }).fill('fromTheLink7');
    await page.getByRole('button', { name: 'Change password' }).click();
    await expect(page.getByTestId('reset-success')).toHaveText(
      'Password changed successfully! You can now log in.',
    );

    const signedIn = await request.post('/api/auth', {
      data: { email: account.email, password: 'fromTheLink7' },
    });
    expect(signedIn.ok()).toBe(true);
  });
});
