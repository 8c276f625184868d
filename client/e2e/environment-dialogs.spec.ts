import { expect, test, type APIRequestContext } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createCompany, type ApiSession, type CompanyRecord } from './companies';
import { companyHomeUrl } from './pages';
import { openSignedIn, seedAccount } from './seeded-accounts';
import { createFolder, sidebarAnswer } from './work';

interface StoredEnvironment {
  readonly id: number;
  readonly uuid: string;
  readonly name: string;
  readonly folder_id: number | null;
  readonly permission: string;
}

async function getJson(request: APIRequestContext, session: ApiSession, path: string) {
  const response = await request.get(path, {
    headers: { Authorization: `Bearer ${session.token}` },
  });
  if (!response.ok()) throw new Error(`${path}: ${String(response.status())}`);
  return (await response.json()) as Record<string, unknown>;
}

/** The environments the service lists for the user, by name. */
async function environmentsOf(
  request: APIRequestContext,
  session: ApiSession,
  company: CompanyRecord,
): Promise<StoredEnvironment[]> {
  const body = await getJson(
    request,
    session,
    `/api/environment/user?enterprise_id=${String(company.id)}`,
  );
  return (body.environments as StoredEnvironment[]).sort((a, b) => a.name.localeCompare(b.name));
}

/** An environment's sections as "name color", in order, and its enabled view ids. */
async function structureOf(request: APIRequestContext, session: ApiSession, environmentId: number) {
  const sections = await getJson(request, session, `/api/pipeline/${String(environmentId)}`);
  const views = await getJson(
    request,
    session,
    `/api/view-pipeline-user/${String(environmentId)}/environment`,
  );
  return {
    sections: (sections.pipelines as { name: string; color: string; sort: number }[])
      .sort((a, b) => a.sort - b.sort)
      .map((section) => `${section.name} ${section.color}`),
    views: (views.viewPipelines as { all_view_id: number }[]).map((view) => view.all_view_id),
  };
}

test.describe('the environment dialogs', () => {
  test('create a folder and an environment, edit it, and replace the last one on deletion', async ({
    page,
    request,
  }) => {
    const owner = await seedAccount(request, 'Irene');
    const company = await createCompany(request, owner, 'Ambientes SA');
    const projects = await createFolder(request, owner, company, 'Projetos');
    await openSignedIn(page, owner);
    await expect(page).toHaveURL(companyHomeUrl(company.uuid));

    // A root folder from the folder tab.
    await page.getByRole('button', { name: 'Cadastrar pasta ou ambiente' }).click();
    const create = page.getByRole('dialog', { name: 'Cadastrar pasta ou ambiente' });
    await create.getByRole('tab', { name: 'Pasta' }).click();
    await create.getByLabel('Nome da pasta').fill('Arquivo');
    await create.getByRole('button', { name: 'Criar pasta' }).click();
    await expect(create).toBeHidden();
    await expect(page.getByRole('treeitem', { name: 'Arquivo' })).toBeVisible();

    // A private environment in a folder, with the default sections but the middle one.
    await page.getByRole('button', { name: 'Cadastrar pasta ou ambiente' }).click();
    await expect(create.getByLabel('Nome do ambiente')).toBeVisible();
    await expect(create.getByRole('option', { name: /Projetos/ })).toBeVisible();
    await expectAccessible(page, 'the creation dialog');
    await create.getByLabel('Nome do ambiente').fill('Lançamentos');
    await create.getByRole('option', { name: /Projetos/ }).click();
    await create.getByRole('radio', { name: /^Privado/ }).check();
    await create.getByRole('button', { name: 'Remover coluna 2' }).click();
    await create.getByRole('button', { name: 'Criar ambiente' }).click();
    await expect(page.getByText('Novo banco de dados criado com sucesso!')).toBeVisible();
    await expect(page).toHaveURL(new RegExp(`/c/${company.uuid}/e/[0-9a-f-]+/k$`));

    const [launched] = await environmentsOf(request, owner, company);
    expect(launched).toMatchObject({
      name: 'Lançamentos',
      folder_id: projects.id,
      permission: 'private',
    });
    expect(page.url()).toContain(`/e/${launched?.uuid ?? ''}/k`);
    expect(await structureOf(request, owner, launched?.id ?? 0)).toEqual({
      sections: ['Pendente #3b82f6', 'Concluído #ef4444'],
      views: [1],
    });

    // Renamed and moved to the root from the sidebar's menu.
    // The open environment's folder shows open already.
    await expect(page.getByRole('treeitem', { name: 'Lançamentos' })).toBeVisible();
    await page.getByRole('button', { name: 'Ações do ambiente Lançamentos' }).click();
    await page.getByRole('menuitem', { name: 'Editar' }).click();
    const edit = page.getByRole('dialog', { name: 'Editar ambiente' });
    await expect(edit.getByLabel('Nome do ambiente')).toHaveValue('Lançamentos');
    await expectAccessible(page, 'the edit dialog');
    await edit.getByLabel('Nome do ambiente').fill('Lançamentos 2027');
    await edit.getByRole('option', { name: /Projetos/ }).click();
    await edit.getByRole('button', { name: 'Salvar' }).click();
    await expect(edit).toBeHidden();
    await expect(page.getByRole('treeitem', { name: 'Lançamentos 2027' })).toBeVisible();
    await expect
      .poll(async () => (await environmentsOf(request, owner, company))[0])
      .toMatchObject({ name: 'Lançamentos 2027', folder_id: null });

    // The company's only environment cannot go: its replacement is created instead.
    await page.getByRole('button', { name: 'Ações do ambiente Lançamentos 2027' }).click();
    await page.getByRole('menuitem', { name: 'Excluir' }).click();
    const ask = page.getByRole('alertdialog');
    await expect(ask).toContainText('Deseja realmente excluir o ambiente?');
    await expectAccessible(page, 'the delete confirmation');
    await ask.getByRole('button', { name: 'Excluir' }).click();
    await expect(create.getByRole('alert')).toContainText(
      'Crie um novo ambiente para substituir o atual',
    );
    await expect(create.getByRole('tab')).toHaveCount(0);
    await expect(create.getByTestId('folder-picker')).toHaveCount(0);
    await expectAccessible(page, 'the creation dialog replacing the last environment');
    await create.getByLabel('Nome do ambiente').fill('Sucessor');
    await create.getByRole('button', { name: 'Criar ambiente' }).click();
    await expect(page.getByText('Novo banco de dados criado com sucesso!')).toBeVisible();
    await expect
      .poll(async () => (await environmentsOf(request, owner, company)).map((e) => e.name))
      .toEqual(['Sucessor']);
    await expect(page.getByRole('treeitem', { name: 'Lançamentos 2027' })).toHaveCount(0);
    const answer = await sidebarAnswer(request, owner, company);
    expect(answer.folders.length).toBe(2);
  });
});
