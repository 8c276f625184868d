import { expect, test, type Browser, type Locator, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { addMembership, createCompany, type CompanyRecord } from './companies';
import { joined } from './realtime-frames';
import { openSignedIn, seedAccount, type SeededAccount } from './seeded-accounts';
import {
  createEnvironment,
  createItem,
  createSections,
  grantEnvironmentRole,
  restrictItem,
  type EnvironmentRecord,
} from './work';

/** A browser profile of its own on the environment's section list, once its channel is joined. */
async function openList(
  browser: Browser,
  account: SeededAccount,
  company: CompanyRecord,
  environment: EnvironmentRecord,
) {
  const page = await (await browser.newContext()).newPage();
  const listening = joined(
    page,
    `private-enterprise.${String(company.id)}.environment.${String(environment.id)}`,
  );
  await openSignedIn(page, account, `/c/${company.uuid}/e/${environment.uuid}/list`);
  await listening;
  await expect(page.getByTestId('section-group')).toHaveCount(2);
  return page;
}

const group = (page: Page, name: string) =>
  page.getByTestId('section-group').filter({ has: page.getByRole('heading', { name }) });
/** The row of an item by its exact title. */
const row = (page: Page, title: string, within?: Locator) =>
  (within ?? page).getByTestId('item-row').filter({
    has: page.getByTestId('item-title').getByText(title, { exact: true }),
  });

test.describe('items on the section list, seen by two people', () => {
  test('an editor creates, drags and completes items; a viewer follows live and never sees a restricted one', async ({
    browser,
    request,
  }) => {
    const owner = await seedAccount(request, 'Olga');
    const company = await createCompany(request, owner, 'Itens SA');
    const viewer = await seedAccount(request, 'Vitor');
    addMembership(company, viewer.userId, 'member');
    const environment = await createEnvironment(
      request,
      owner,
      company,
      'Entregas',
      null,
      'private',
    );
    const [plan, publish] = await createSections(request, owner, company, environment, [
      'Planejar',
      'Publicar',
    ]);
    if (!plan || !publish) throw new Error('sections');
    await grantEnvironmentRole(request, owner, environment, viewer.userId, 'view');
    const contract = await createItem(request, owner, environment, plan, 'Revisar contrato');
    await createItem(request, owner, environment, plan, 'Ler cláusulas', contract.id);
    const secret = await createItem(request, owner, environment, plan, 'Plano secreto');
    await restrictItem(request, owner, secret);

    const ownerPage = await openList(browser, owner, company, environment);
    const viewerPage = await openList(browser, viewer, company, environment);
    try {
      // The viewer sees the open item, not the restricted one, and nothing to change them with.
      await expect(row(viewerPage, 'Revisar contrato')).toHaveCount(1);
      await expect(row(ownerPage, 'Plano secreto')).toHaveCount(1);
      await expect(row(viewerPage, 'Plano secreto')).toHaveCount(0);
      await expect(viewerPage.getByTestId('quick-create')).toHaveCount(0);
      await expect(viewerPage.getByTestId('new-item-button')).toHaveCount(0);
      await expectAccessible(viewerPage, 'the section list as a viewer');
      await expectAccessible(ownerPage, 'the section list as its owner');

      // The new-item dialog, from the keyboard: the item goes first in the first section.
      await ownerPage.getByTestId('new-item-button').focus();
      await ownerPage.keyboard.press('Enter');
      const dialog = ownerPage.getByTestId('new-item-dialog');
      await expect(dialog).toBeVisible();
      await expectAccessible(ownerPage, 'the new-item dialog');
      await dialog.getByRole('textbox', { name: 'Título' }).fill('Pelo diálogo');
      await dialog.getByRole('textbox', { name: 'Título' }).press('Enter');
      await expect(dialog).toBeHidden();
      await expect(group(ownerPage, 'Planejar').getByTestId('item-title').first()).toHaveText(
        'Pelo diálogo',
      );
      await expect(row(viewerPage, 'Pelo diálogo', group(viewerPage, 'Planejar'))).toHaveCount(1);

      // Quick creation at the end of the second section: Enter creates, Escape cancels.
      const quick = group(ownerPage, 'Publicar').getByTestId('quick-create');
      await quick.click();
      await ownerPage.getByTestId('quick-create-input').fill('Descartada');
      await ownerPage.getByTestId('quick-create-input').press('Escape');
      await expect(ownerPage.getByTestId('quick-create-input')).toHaveCount(0);
      await quick.click();
      await ownerPage.getByTestId('quick-create-input').fill('  Rápida  ');
      await ownerPage.getByTestId('quick-create-input').press('Enter');
      await expect(row(ownerPage, 'Rápida', group(ownerPage, 'Publicar'))).toHaveCount(1);
      await expect(row(ownerPage, 'Rápida', group(ownerPage, 'Publicar'))).not.toHaveAttribute(
        'data-pending',
        'true',
      );
      await expect(row(viewerPage, 'Rápida', group(viewerPage, 'Publicar'))).toHaveCount(1);
      await expect(ownerPage.getByText('Descartada')).toHaveCount(0);

      // Assignee, a new label and a due day on the quick item; the viewer sees them come.
      const quickRow = row(ownerPage, 'Rápida');
      await quickRow.getByTestId('item-assignees-picker').click();
      await ownerPage.getByRole('option', { name: /Vitor/ }).click();
      await expect(quickRow.getByTestId('item-assignees')).toHaveText('Vitor');
      await expectAccessible(ownerPage, 'the assignee picker');
      await ownerPage.keyboard.press('Escape');
      await quickRow.getByTestId('item-labels-picker').click();
      await ownerPage.getByRole('combobox', { name: 'Etiquetas' }).fill('Revisão');
      await ownerPage.getByRole('option', { name: 'Criar etiqueta "Revisão"' }).click();
      await expect(quickRow.getByTestId('item-labels')).toHaveText('Revisão');
      await ownerPage.keyboard.press('Escape');
      await quickRow.getByTestId('item-due-date').click();
      await ownerPage
        .getByRole('dialog', { name: 'Data de entrega' })
        .getByRole('button', { name: /15/ })
        .click();
      await expect(quickRow.getByTestId('item-due-date')).toHaveText(/^15\/\d\d\/\d{4}$/);
      const seenRow = row(viewerPage, 'Rápida');
      await expect(seenRow.getByTestId('item-assignees')).toHaveText('Vitor');
      await expect(seenRow.getByTestId('item-labels')).toHaveText('Revisão');
      await expect(seenRow.getByTestId('item-due-date')).toHaveText(/^15\//);

      // The title opens the item's side sheet from the keyboard.
      await quickRow.getByTestId('item-title').focus();
      await ownerPage.keyboard.press('Enter');
      const sheet = ownerPage.getByTestId('card-sheet');
      await expect(sheet).toBeVisible();
      await expect(sheet.getByRole('heading', { name: 'Rápida' })).toBeVisible();
      await expectAccessible(ownerPage, 'the item side sheet');
      await ownerPage.keyboard.press('Escape');
      await expect(sheet).toBeHidden();

      // A keyboard drag takes the dialog's item into the second section.
      const handle = row(ownerPage, 'Pelo diálogo').getByRole('button', {
        name: 'Arrastar Pelo diálogo',
      });
      await handle.focus();
      await ownerPage.keyboard.press('Space');
      for (let step = 0; step < 4; step += 1) await ownerPage.keyboard.press('ArrowDown');
      await ownerPage.keyboard.press('Space');
      await expect(row(ownerPage, 'Pelo diálogo', group(ownerPage, 'Publicar'))).toHaveCount(1);
      await expect(row(ownerPage, 'Pelo diálogo', group(ownerPage, 'Planejar'))).toHaveCount(0);
      await expect(row(viewerPage, 'Pelo diálogo', group(viewerPage, 'Publicar'))).toHaveCount(1);
      await expect(row(viewerPage, 'Pelo diálogo', group(viewerPage, 'Planejar'))).toHaveCount(0);

      // Completing an item with an open subtask shows the pending dialog; concluding all completes it.
      await row(ownerPage, 'Revisar contrato').getByTestId('item-status').click();
      await ownerPage.getByRole('menuitem', { name: 'Concluir' }).click();
      const pending = ownerPage.getByTestId('pending-items-dialog');
      await expect(pending).toBeVisible();
      await expect(pending).toContainText('Ler cláusulas');
      await expect(row(ownerPage, 'Revisar contrato').getByTestId('item-status')).toHaveAttribute(
        'data-status',
        'pending',
      );
      await expectAccessible(ownerPage, 'the pending items dialog');
      await pending.getByRole('button', { name: 'Concluir todas as pendências' }).click();
      await expect(pending).toBeHidden();
      await expect(row(ownerPage, 'Revisar contrato').getByTestId('item-status')).toHaveAttribute(
        'data-status',
        'completed',
      );
      await expect(row(viewerPage, 'Revisar contrato').getByTestId('item-status')).toHaveAttribute(
        'data-status',
        'completed',
      );

      // A refused status change is put back.
      await ownerPage.route('**/api/card/finish', (route) =>
        route.fulfill({ status: 500, json: { message: 'falhou' } }),
      );
      const quickStatus = row(ownerPage, 'Rápida').getByTestId('item-status');
      await quickStatus.click();
      await ownerPage.getByRole('menuitem', { name: 'Iniciar' }).click();
      await expect(ownerPage.getByText('Erro ao atualizar o status da tarefa')).toBeVisible();
      await expect(quickStatus).toHaveAttribute('data-status', 'pending');
      await expect(row(viewerPage, 'Rápida').getByTestId('item-status')).toHaveAttribute(
        'data-status',
        'pending',
      );

      // Through all of it the restricted item never reached the viewer.
      await expect(viewerPage.getByText('Plano secreto')).toHaveCount(0);
    } finally {
      await ownerPage.context().close();
      await viewerPage.context().close();
    }
  });
});
