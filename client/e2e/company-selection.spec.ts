import { expect, test } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { addMembership, createCompany, lastCompanyUuid, removeMembership } from './companies';
import { companyHomeUrl, openUserMenu, signIn } from './pages';
import { openSignedIn, seedAccount } from './seeded-accounts';

test.describe('company selection against the real service', () => {
  test('a link into another of the user’s companies switches to it with a notice', async ({
    page,
    request,
  }) => {
    const account = await seedAccount(request, 'Lia');
    const first = await createCompany(request, account, 'Alfa Ltda');
    const second = await createCompany(request, account, 'Beta Ltda');

    // Signing in through the form: the home chooser opens the last company.
    await signIn(page, account.email, account.password);
    await expect(page).toHaveURL(companyHomeUrl(first.uuid));
    await expect(page.getByTestId('current-company')).toHaveText('Alfa Ltda');
    await expectAccessible(page, 'the company home');

    await page.goto(`/c/${second.uuid}/notes`);
    await expect(
      page.getByText('Você foi redirecionado para Beta Ltda, onde o item está localizado.'),
    ).toBeVisible();
    await expect(page).toHaveURL(new RegExp(`/c/${second.uuid}/notes$`));
    await expect(page.getByTestId('current-company')).toHaveText('Beta Ltda');
    await expectAccessible(page, 'a company screen not built yet, with the switch notice');
    await expect.poll(() => lastCompanyUuid(request, account)).toBe(second.uuid);
  });

  test('a company whose link the user cannot open falls back to the last one', async ({
    page,
    request,
  }) => {
    const foreign = await createCompany(request, await seedAccount(request, 'Otto'), 'Alheia SA');
    const account = await seedAccount(request, 'Rui');
    const own = await createCompany(request, account, 'Própria ME');

    await openSignedIn(page, account);
    await expect(page).toHaveURL(companyHomeUrl(own.uuid));
    await page.goto(`/c/${foreign.uuid}/notes`);
    await expect(page.getByText('O link da empresa é inválido e está indisponível.')).toBeVisible();
    await expect(page).toHaveURL(companyHomeUrl(own.uuid));
  });

  test('the switcher filters the companies by name and switches', async ({ page, request }) => {
    const account = await seedAccount(request, 'Vera');
    const first = await createCompany(request, account, 'Padaria Central');
    const second = await createCompany(request, account, 'Oficina Norte');

    await openSignedIn(page, account);
    await expect(page).toHaveURL(companyHomeUrl(first.uuid));
    await openUserMenu(page);
    await page.getByTestId('company-filter').fill('norte');
    await expect(page.getByTestId('company-option')).toHaveCount(1);
    await expectAccessible(page, 'the user menu with the company switcher');
    await page.getByTestId('company-option').click();

    await expect(page).toHaveURL(companyHomeUrl(second.uuid));
    await expect(page.getByTestId('current-company')).toHaveText('Oficina Norte');
    // A switch is no link: no redirect notice.
    await expect(page.getByText(/Você foi redirecionado/)).toHaveCount(0);
    await expect.poll(() => lastCompanyUuid(request, account)).toBe(second.uuid);
  });

  test('a user who lost access is told and lands on the suggested company', async ({
    page,
    request,
  }) => {
    const account = await seedAccount(request, 'Noa');
    const kept = await createCompany(request, account, 'Casa Matriz');
    const lost = await createCompany(request, account, 'Filial Sul');

    await openSignedIn(page, account);
    await expect(page).toHaveURL(companyHomeUrl(kept.uuid));
    // The page reports and verifies the company it opens; the removal comes after both.
    const verified = page.waitForResponse(
      (response) =>
        response.request().method() === 'GET' &&
        response.url().includes(`/api/users/last-enterprise?enterprise_uuid=${lost.uuid}`),
    );
    await page.goto(`/c/${lost.uuid}`);
    await expect(page.getByTestId('current-company')).toHaveText('Filial Sul');
    expect((await verified).status()).toBe(200);

    removeMembership(lost, account.userId);
    await page.reload();

    const dialog = page.getByTestId('access-removed-dialog');
    await expect(dialog).toBeVisible();
    await expect(dialog).toContainText('Acesso removido');
    await expectAccessible(page, 'the access-removed dialog');
    // The dialog cannot be dismissed: its button is the only way on.
    await page.keyboard.press('Escape');
    await expect(dialog).toBeVisible();
    await dialog.getByRole('button', { name: 'Entendi' }).click();

    await expect(page).toHaveURL(companyHomeUrl(kept.uuid));
    await expect(page.getByTestId('current-company')).toHaveText('Casa Matriz');
    await expect(page.getByTestId('access-removed-dialog')).toHaveCount(0);
  });

  test('a user without any company goes to onboarding and can make one', async ({
    page,
    request,
  }) => {
    const account = await seedAccount(request, 'Ivo');
    await openSignedIn(page, account);
    await expect(page).toHaveURL(/\/onboarding$/);
    await expectAccessible(page, 'the onboarding welcome');

    await page.getByRole('button', { name: 'Criar empresa' }).click();
    await expect(page).toHaveURL(/\/onboarding\/enterprise$/);
    await page.getByRole('button', { name: 'Criar empresa' }).click();
    await expect(page.getByText('Informe o nome da empresa.')).toBeVisible();
    await expectAccessible(page, 'the company form with its error');
    await page.getByLabel('Nome da empresa').fill('Primeira Empresa');
    await page.getByRole('button', { name: 'Criar empresa' }).click();
    await expect(page.getByText('Empresa cadastrada com sucesso!')).toBeVisible();
    await expect(page.getByTestId('current-company')).toHaveText('Primeira Empresa');
  });

  test('the role guard sends a member home with one notice; owners get in', async ({
    page,
    request,
  }) => {
    const owner = await seedAccount(request, 'Dona');
    const company = await createCompany(request, owner, 'Guarda Ltda');
    const member = await seedAccount(request, 'Membro');
    addMembership(company, member.userId, 'member');

    await openSignedIn(page, member);
    await expect(page).toHaveURL(companyHomeUrl(company.uuid));
    await page.goto(`/c/${company.uuid}/settings/members`);
    await expect(page).toHaveURL(companyHomeUrl(company.uuid));
    await expect(page.getByText('Você não tem permissão.')).toHaveCount(1);
    // Owner-only pages do not exist for others.
    await page.goto(`/c/${company.uuid}/profile/profile-enterprise/members?x=1`);
    await expect(page).toHaveURL(companyHomeUrl(company.uuid));

    await openSignedIn(page, owner, `/c/${company.uuid}/settings`);
    await expect(page).toHaveURL(new RegExp(`/c/${company.uuid}/settings/information$`));
    await expect(page.getByTestId('pending-screen')).toBeVisible();
    await expectAccessible(page, 'the settings screen not built yet');
    await page.goto(`/c/${company.uuid}/profile/profile-enterprise/members?x=1`);
    await expect(page).toHaveURL(new RegExp(`/c/${company.uuid}/settings/members\\?x=1$`));
    await page.goto(`/c/${company.uuid}/settings/danger-zone`);
    await expect(page.getByTestId('pending-screen')).toBeVisible();
  });
});
