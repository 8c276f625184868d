import { expect, test, type APIRequestContext, type Browser } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { addMembership, createCompany, type ApiSession, type CompanyRecord } from './companies';
import { companyHomeUrl } from './pages';
import { joined } from './realtime-frames';
import { openSignedIn, seedAccount, type SeededAccount } from './seeded-accounts';

async function post(request: APIRequestContext, session: ApiSession, path: string, data: unknown) {
  const response = await request.post(`/api${path}`, {
    data,
    headers: { Authorization: `Bearer ${session.token}` },
  });
  if (!response.ok()) {
    throw new Error(`${path}: ${String(response.status())} ${await response.text()}`);
  }
  return (await response.json()) as Record<string, unknown>;
}

/** A private environment of the owner with two sections. */
async function privateEnvironment(
  request: APIRequestContext,
  owner: ApiSession,
  company: CompanyRecord,
) {
  const body = await post(request, owner, '/environment', {
    name: 'Lançamento',
    user_id: owner.userId,
    enterprise_id: company.id,
    permission: 'private',
    photo: '',
    folder_id: null,
    lead: true,
    color: '#2563eb',
  });
  const environment = body.environment as { id: number; uuid: string };
  for (const name of ['Planejar', 'Publicar']) {
    await post(request, owner, '/pipeline', {
      name,
      enterprise_id: company.id,
      environment_id: environment.id,
      color: '#22c55e',
      hide: 0,
      photo: '',
    });
  }
  return environment;
}

/** A browser profile of its own on the environment's board, once its channel is joined. */
async function openBoard(
  browser: Browser,
  account: SeededAccount,
  company: CompanyRecord,
  environment: { id: number; uuid: string },
) {
  const page = await (await browser.newContext()).newPage();
  const listening = joined(
    page,
    `private-enterprise.${String(company.id)}.environment.${String(environment.id)}`,
  );
  await openSignedIn(page, account, `/c/${company.uuid}/e/${environment.uuid}/k`);
  await listening;
  await expect(page.getByTestId('section-column')).toHaveCount(2);
  return page;
}

test.describe('an environment shared between two people', () => {
  test('a viewer follows the owner live, read-only, and leaves when removed', async ({
    browser,
    request,
  }) => {
    const owner = await seedAccount(request, 'Olga');
    const company = await createCompany(request, owner, 'Compartilha SA');
    const viewer = await seedAccount(request, 'Vitor');
    addMembership(company, viewer.userId, 'member');
    const environment = await privateEnvironment(request, owner, company);
    await post(request, owner, '/permission-environment', {
      environment_id: environment.id,
      user_id: viewer.userId,
      permission: 'view',
    });

    const ownerPage = await openBoard(browser, owner, company, environment);
    const viewerPage = await openBoard(browser, viewer, company, environment);
    try {
      // The viewer sees the columns without anything to change them with.
      await expect(viewerPage.getByTestId('section-column').getByRole('textbox')).toHaveCount(0);
      await expect(viewerPage.getByTestId('section-column').first()).toContainText('Planejar');
      await expectAccessible(viewerPage, 'the board as a viewer');

      // The owner renames a column from the keyboard; the viewer's board follows.
      const name = ownerPage.getByTestId('section-column').first().getByRole('textbox');
      await name.fill('Revisar');
      await name.press('Enter');
      await expect(viewerPage.getByTestId('section-column').first()).toContainText('Revisar');
      await expectAccessible(ownerPage, 'the board as its owner');

      // Removed, the viewer is told and sent to the company home.
      await post(request, owner, '/permission-environment/delete', {
        user_id: viewer.userId,
        environment_id: environment.id,
      });
      await expect(viewerPage).toHaveURL(companyHomeUrl(company.uuid));
      await expect(viewerPage.getByText('Sem permissão para acessar o ambiente')).toBeVisible();
    } finally {
      await ownerPage.context().close();
      await viewerPage.context().close();
    }
  });
});
