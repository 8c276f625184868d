import { expect, test, type APIRequestContext } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { freshEmail, PASSWORD } from './accounts';
import { codeIn, linkIn, nextMailTo, outboxSnapshot, type Mail } from './outbox';
import { signInThroughForm } from './pages';

/** Signs up through the API and returns the address and its verification mail. */
async function unverifiedAccount(request: APIRequestContext, name: string) {
  const email = freshEmail(name.toLowerCase());
  const seen = outboxSnapshot();
  const created = await request.post('/api/user', {
    data: { name, email, phone: '+5511987654321', password: PASSWORD, token: null },
  });
  expect(created.ok()).toBe(true);
  const mail: Mail = await nextMailTo(email, seen);
  return { email, mail };
}

test.describe('e-mail verification against the real service', () => {
  test('a wrong code is refused; a resent code waits 30 s across a reload and verifies', async ({
    page,
    request,
  }) => {
    const { email } = await unverifiedAccount(request, 'Dora');
    await page.goto('/login');
    await signInThroughForm(page, email, PASSWORD);
    await expect(page).toHaveURL(/\/verify-email$/);

    await page.getByTestId('code-input').fill('000000');
    await expect(page.getByText('Código inválido.')).toBeVisible();
    await expect(page.getByTestId('code-input')).toHaveValue('');
    await expectAccessible(page, 'the code screen after a wrong code');

    const seen = outboxSnapshot();
    await page.getByTestId('resend-code').click();
    await expect(page.getByText('Novo código enviado!')).toBeVisible();
    await expect(page.getByTestId('resend-code')).toBeDisabled();
    await expect(page.getByTestId('resend-code')).toHaveText(/Reenviar e-mail em \d+s/);
    await expectAccessible(page, 'the code screen waiting to resend');
    const resent = await nextMailTo(email, seen);

    // The wait goes on from the stored instant across a reload, not from 30 s again.
    const until = Number(await page.evaluate(() => localStorage.getItem('verifyEmailCooldown')));
    await page.reload();
    await expect(page.getByTestId('resend-code')).toBeDisabled();
    await expect
      .poll(async () => {
        const text = await page.getByTestId('resend-code').innerText();
        const shown = Number(/Reenviar e-mail em (\d+)s/.exec(text)?.[1] ?? NaN);
        return Math.abs(shown - Math.ceil((until - Date.now()) / 1000)) <= 1;
      })
      .toBe(true);

    // Letters typed into the field are dropped: only the digits count.
    await page.getByTestId('code-input').fill(`x${codeIn(resent)}`);
    await expect(page.getByText('E-mail verificado com sucesso!')).toBeVisible();
    await expect(page.getByTestId('signed-in-user')).toContainText(email);
  });

  test('the link in the mail signs in and verifies', async ({ page, request }) => {
    const { email, mail } = await unverifiedAccount(request, 'Edu');
    const link = linkIn(mail);
    expect(link.pathname).toBe('/email-verified');

    await page.goto(link.pathname + link.search);
    await expect(page.getByTestId('verification-phase')).toHaveAttribute('data-phase', 'verifying');
    await expectAccessible(page, 'the verification link while verifying');
    await expect(page.getByTestId('signed-in-user')).toContainText(email);
  });

  test('a used or made-up link fails and leads back to sign-in', async ({ page }) => {
    await page.goto('/email-verified?token=not-a-real-token');
    await expect(page.getByTestId('verification-phase')).toHaveAttribute('data-phase', 'failed');
    await expectAccessible(page, 'the verification link that failed');
    await page.getByRole('button', { name: 'Ir para o login agora' }).click();
    await expect(page).toHaveURL(/\/login$/);
  });
});
