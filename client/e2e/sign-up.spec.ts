import { expect, test } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createVerifiedAccount, freshEmail, PASSWORD } from './accounts';
import { codeIn, nextMailTo, outboxSnapshot } from './outbox';

const languages = [
  {
    language: 'pt-BR',
    switchTo: null,
    labels: {
      name: 'Nome',
      email: 'E-mail',
      phone: 'Telefone',
      password: 'Senha',
      confirm: 'Confirme a senha',
      terms: /Li e aceito/,
      submit: 'Criar conta',
    },
    verified: 'E-mail verificado com sucesso!',
    signedInAs: (email: string) => `Conectado como Ana (${email})`,
    subject: /Seu código de verificação do Tovu/,
  },
  {
    language: 'en',
    switchTo: 'English',
    labels: {
      name: 'Name',
      email: 'Email',
      phone: 'Phone',
      password: 'Password',
      confirm: 'Confirm password',
      terms: /I have read/,
      submit: 'Create account',
    },
    verified: 'Email verified successfully!',
    signedInAs: (email: string) => `Signed in as Ana (${email})`,
    subject: /Your Tovu verification code/,
  },
] as const;

test.describe('open sign-up against the real service', () => {
  for (const case_ of languages) {
    test(`sign up, read the code from the outbox, verify and land signed in (${case_.language})`, async ({
      page,
    }) => {
      const email = freshEmail(`signup-${case_.language}`);
      await page.goto('/sign-up');
      if (case_.switchTo) await page.getByRole('button', { name: case_.switchTo }).click();
      const { labels } = case_;
      await page.getByLabel(labels.name, { exact: true }).fill('Ana');
      await page.getByLabel(labels.email, { exact: true }).fill(email);
      await page.getByLabel(labels.phone, { exact: true }).fill('+55 11 98765-4321');
      await page.getByLabel(labels.password, { exact: true }).fill(PASSWORD);
      await page.getByLabel(labels.confirm, { exact: true }).fill(PASSWORD);
      await page.getByLabel(labels.terms).check();
      const seen = outboxSnapshot();
      await page.getByRole('button', { name: labels.submit }).click();

      // Signed in but not verified: the guard sends the user to the code screen.
      await expect(page).toHaveURL(/\/verify-email$/);
      await expectAccessible(page, `the code screen (${case_.language})`);
      const mail = await nextMailTo(email, seen);
      expect(mail.subject).toMatch(case_.subject);
      await page.getByTestId('code-input').fill(codeIn(mail));

      await expect(page.getByText(case_.verified)).toBeVisible();
      // Without a company yet, the home chooser leads to onboarding.
      await expect(page).toHaveURL(/\/onboarding$/);
      await expect(page.getByTestId('signed-in-user')).toHaveText(case_.signedInAs(email));
      await expectAccessible(page, `the onboarding welcome (${case_.language})`);
      expect(await page.evaluate(() => localStorage.getItem('tovu_show_welcome_onboarding'))).toBe(
        '1',
      );
    });
  }

  test('shows the rules it breaks, and the service refusing a taken address', async ({
    page,
    request,
  }) => {
    await page.goto('/sign-up');
    await page.getByRole('button', { name: 'Criar conta' }).click();
    for (const message of [
      'O nome é obrigatório.',
      'Informe um e-mail válido.',
      'Informe seu telefone.',
      'A senha deve ter pelo menos 8 caracteres, com pelo menos uma letra e um número.',
      'Confirme sua senha.',
      'Você precisa aceitar os termos e condições',
    ]) {
      await expect(page.getByText(message, { exact: true })).toBeVisible();
    }
    await expectAccessible(page, 'the sign-up form with its errors');

    const taken = await createVerifiedAccount(request, 'Taken');
    await page.getByLabel('Nome', { exact: true }).fill('Outra');
    await page.getByLabel('E-mail', { exact: true }).fill(taken.email);
    await page.getByLabel('Telefone', { exact: true }).fill('+55 11 98765-4321');
    await page.getByLabel('Senha', { exact: true }).fill(PASSWORD);
    await page.getByLabel('Confirme a senha', { exact: true }).fill(PASSWORD);
    await page.getByLabel(/Li e aceito/).check();
    await page.getByRole('button', { name: 'Criar conta' }).click();
    // The service names the field; its message shows under it.
    await expect(page.getByText('O e-mail informado já está em uso.')).toBeVisible();
    await expect(page).toHaveURL(/\/sign-up$/);
  });
});
