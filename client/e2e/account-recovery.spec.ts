import { expect, test } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createVerifiedAccount } from './accounts';

test.describe('account recovery against the real service', () => {
  test('a link with an unknown account or code is refused', async ({ page }) => {
    await page.goto('/recover-account/7a7641ea-9bc5-46a1-899d-a6d7d5ce9517/ABC123');
    await expect(page.getByTestId('recover-account-error')).toHaveText(
      'Este link de recuperação é inválido ou expirou.',
    );
    await expectAccessible(page, 'the recovery link refused');
    await page.getByRole('link', { name: 'Voltar para o login' }).click();
    await expect(page).toHaveURL(/\/login$/);
  });

  test('a link for an active account says so', async ({ page, request }) => {
    const account = await createVerifiedAccount(request, 'Joana');
    const signedIn = await request.post('/api/auth', {
      data: { email: account.email, password: account.password },
    });
    const { user } = (await signedIn.json()) as { user: { uuid: string } };

    await page.goto(`/recover-account/${user.uuid}/ABC123`);
    await expect(page.getByTestId('recover-account-error')).toHaveText(
      'Esta conta já está ativa. Você pode entrar normalmente.',
    );
  });

  // Needs a way to put an account into its deletion window: the account deletion of the profile
  // screens is not built yet, so the service offers no request that does it.
  test.fixme('an account being deleted is recovered from the sign-in screen', async ({ page }) => {
    await page.goto('/login');
  });
});
