import { expect, test, type APIRequestContext, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createCompany, type ApiSession } from './companies';
import { openSignedIn, seedAccount } from './seeded-accounts';
import { createEnvironment, type EnvironmentRecord } from './work';

function auth(session: ApiSession) {
  return { Authorization: `Bearer ${session.token}` };
}

/** A section created through the API, optionally hidden; answers its id. */
async function createSection(
  request: APIRequestContext,
  session: ApiSession,
  environment: EnvironmentRecord,
  companyId: number,
  name: string,
  hide: 0 | 1 = 0,
): Promise<number> {
  const response = await request.post('/api/pipeline', {
    data: {
      name,
      enterprise_id: companyId,
      environment_id: environment.id,
      color: '#2563eb',
      hide: 0,
      photo: '',
    },
    headers: auth(session),
  });
  if (!response.ok()) throw new Error(`create section: ${String(response.status())}`);
  const id = Number(((await response.json()) as { pipeline: { id: unknown } }).pipeline.id);
  if (hide === 1) {
    const hidden = await request.put(`/api/pipeline/hide/${String(id)}`, {
      data: { hide: 1 },
      headers: auth(session),
    });
    if (!hidden.ok()) throw new Error(`hide section: ${String(hidden.status())}`);
  }
  return id;
}

/** The environment's section names as the service orders them, hidden ones included. */
async function storedOrder(
  request: APIRequestContext,
  session: ApiSession,
  environment: EnvironmentRecord,
): Promise<string[]> {
  const response = await request.get(`/api/pipeline/${String(environment.id)}`, {
    headers: auth(session),
  });
  const body = (await response.json()) as { pipelines: { name: string; sort: number }[] };
  return [...body.pipelines].sort((a, b) => a.sort - b.sort).map((section) => section.name);
}

/** The names of the columns the board shows, left to right. */
function shownColumns(page: Page) {
  return page
    .getByRole('list', { name: 'Colunas' })
    .getByRole('textbox', { name: 'Nome da coluna' })
    .evaluateAll((boxes) => boxes.map((box) => (box as HTMLInputElement).value));
}

test.describe('an environment’s board of sections', () => {
  test('adds, renames, reorders and deletes columns from the keyboard', async ({
    page,
    request,
  }) => {
    const owner = await seedAccount(request, 'Otávio');
    const company = await createCompany(request, owner, 'Quadros SA');
    const environment = await createEnvironment(request, owner, company, 'Roadmap');
    await createSection(request, owner, environment, company.id, 'A fazer');
    await createSection(request, owner, environment, company.id, 'Oculta', 1);
    await createSection(request, owner, environment, company.id, 'Fazendo');

    await openSignedIn(page, owner, `/c/${company.uuid}/e/${environment.uuid}`);
    await expect(page).toHaveURL(new RegExp(`/e/${environment.uuid}/k$`));
    await expect(page.getByRole('heading', { level: 1, name: 'Roadmap' })).toBeVisible();
    await expect(page.getByRole('tab', { name: 'Kanban', selected: true })).toBeVisible();
    await expect.poll(() => shownColumns(page)).toEqual(['A fazer', 'Fazendo']);
    await expectAccessible(page, 'the environment frame and its board');

    // A new column needs a name and a colour or an emoji.
    await page.getByRole('button', { name: 'Nova coluna' }).focus();
    await page.keyboard.press('Enter');
    const form = page.getByRole('form', { name: 'Nova coluna' });
    await expect(form.getByPlaceholder('Nome da coluna..')).toBeFocused();
    await page.keyboard.type('Feito');
    await page.keyboard.press('Enter');
    await expect(form.getByRole('alert')).toHaveText('Selecione uma cor ou um emoji!');
    await form.getByRole('button', { name: 'Escolher cor ou emoji' }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: '#16a34a' }).focus();
    await expectAccessible(page, 'the colour and emoji picker of a new column');
    await page.keyboard.press('Enter');
    await form.getByRole('button', { name: 'Criar coluna' }).focus();
    await page.keyboard.press('Enter');
    await expect(page.getByText('Coluna cadastrada com sucesso!')).toBeVisible();
    await expect.poll(() => shownColumns(page)).toEqual(['A fazer', 'Fazendo', 'Feito']);
    await expect
      .poll(() => storedOrder(request, owner, environment))
      .toEqual(['A fazer', 'Oculta', 'Fazendo', 'Feito']);

    // Renaming happens when the name box is left.
    const first = page.getByRole('textbox', { name: 'Nome da coluna' }).first();
    await first.focus();
    await page.keyboard.press('ControlOrMeta+A');
    await page.keyboard.type('Backlog');
    await page.keyboard.press('Tab');
    await expect(page.getByText('Coluna atualizada com sucesso!')).toBeVisible();
    await expect
      .poll(() => storedOrder(request, owner, environment))
      .toEqual(['Backlog', 'Oculta', 'Fazendo', 'Feito']);

    // Dragged behind the last column by keyboard; the hidden section keeps its slot.
    // Each step is announced; the next key waits for it.
    const announced = (text: string) =>
      expect(page.getByText(text, { exact: true })).toBeAttached();
    await page.getByRole('button', { name: 'Mover a coluna Backlog' }).focus();
    await page.keyboard.press('Space');
    await announced('Coluna Backlog na posição 1 de 3.');
    // The drag listens to keys from its next task on: let the page's queued tasks run first.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    await page.keyboard.press('ArrowRight');
    await announced('Coluna Backlog na posição 2 de 3.');
    await page.keyboard.press('ArrowRight');
    await announced('Coluna Backlog na posição 3 de 3.');
    await page.keyboard.press('Space');
    await announced('Coluna Backlog solta na posição 3 de 3.');
    await expect(page.getByText('Coluna reordenada!')).toBeVisible();
    await expect.poll(() => shownColumns(page)).toEqual(['Fazendo', 'Feito', 'Backlog']);
    await expect
      .poll(() => storedOrder(request, owner, environment))
      .toEqual(['Oculta', 'Fazendo', 'Feito', 'Backlog']);

    // Deleting says where the column goes, and asks first.
    await page.getByRole('button', { name: 'Ações da coluna Feito' }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('menuitem', { name: 'Excluir coluna' }).focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('alertdialog');
    await expect(dialog).toContainText('lixeira');
    await expectAccessible(page, 'the confirmation of a column’s deletion');
    await dialog.getByRole('button', { name: 'Mover para a lixeira' }).focus();
    await page.keyboard.press('Enter');
    await expect(page.getByText('Coluna deletada com sucesso!')).toBeVisible();
    await expect.poll(() => shownColumns(page)).toEqual(['Fazendo', 'Backlog']);
    await expect
      .poll(() => storedOrder(request, owner, environment))
      .toEqual(['Oculta', 'Fazendo', 'Backlog']);

    // A rename from the settings sheet shows in the frame at once.
    await page.getByRole('button', { name: 'Configurações', exact: true }).click();
    const sheet = page.getByRole('dialog', { name: 'Configurações do ambiente' });
    await sheet.getByRole('textbox', { name: 'Nome do ambiente' }).fill('Roadmap 2027');
    await sheet.getByRole('button', { name: 'Salvar', exact: true }).click();
    await expect(page.getByText('Nome atualizado com sucesso!')).toBeVisible();
    await expect(page.getByRole('heading', { level: 1, name: 'Roadmap 2027' })).toBeVisible();
  });

  test('an address of an environment that is not there goes home with the notice', async ({
    page,
    request,
  }) => {
    const owner = await seedAccount(request, 'Íris');
    const company = await createCompany(request, owner, 'Links SA');
    await createEnvironment(request, owner, company, 'Único');
    await openSignedIn(page, owner, `/c/${company.uuid}/e/00000000-0000-4000-8000-000000000000/k`);
    await expect(page).toHaveURL(new RegExp(`/c/${company.uuid}$`));
    await expect(page.getByText(/O link do ambiente é inválido/)).toHaveCount(1);
  });
});
