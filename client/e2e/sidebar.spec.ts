import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createCompany } from './companies';
import { companyHomeUrl } from './pages';
import { openSignedIn, seedAccount } from './seeded-accounts';
import { createEnvironment, createFolder, sidebarAnswer } from './work';

/** The names of the tree's top-level rows, top to bottom. */
function topLevel(page: Page) {
  return page
    .getByTestId('sidebar-tree')
    .locator(':scope > li > [role="treeitem"]')
    .evaluateAll((items) =>
      items.map((item) => {
        const label = document.getElementById(item.getAttribute('aria-labelledby') ?? '');
        return label?.textContent ?? '';
      }),
    );
}

/** Picks a row up from the keyboard, moves it stop by stop onto a band of a row, and drops it. */
async function keyboardDrag(
  page: Page,
  row: string,
  moves: readonly string[],
  onto: { readonly row: string; readonly band: 'before' | 'into' | 'after' },
) {
  await page.getByRole('treeitem', { name: row, exact: true }).focus();
  await page.keyboard.press('Space');
  const dropzone = page.getByTestId('root-folders-dropzone');
  await expect(dropzone).toBeVisible();
  // The drag listens to keys from its next task on: let the page's queued tasks run first.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  for (const key of moves) await page.keyboard.press(key);
  await expect(page.getByRole('treeitem', { name: onto.row, exact: true })).toHaveAttribute(
    'data-drop-hint',
    onto.band,
  );
  await page.keyboard.press('Space');
  await expect(dropzone).toBeHidden();
}

test.describe('the sidebar', () => {
  test('orders, favours and files by keyboard and pointer, and opens the folder page', async ({
    page,
    request,
  }) => {
    const owner = await seedAccount(request, 'Helena');
    const company = await createCompany(request, owner, 'Pastas SA');
    const operations = await createFolder(request, owner, company, 'Operações');
    const sales = await createFolder(request, owner, company, 'Vendas');
    const genesis = await createEnvironment(request, owner, company, 'Gênesis', operations.id);
    const alpha = await createEnvironment(request, owner, company, 'Alfa');
    const beta = await createEnvironment(request, owner, company, 'Beta');

    await openSignedIn(page, owner);
    await expect(page).toHaveURL(companyHomeUrl(company.uuid));
    const tree = page.getByRole('tree', { name: 'Ambientes' });
    await expect(tree).toBeVisible();
    await expect.poll(() => topLevel(page)).toEqual(['Operações', 'Vendas', 'Alfa', 'Beta']);
    await expect(page.getByRole('heading', { name: 'Favoritos' })).toHaveCount(0);
    await expectAccessible(page, 'the sidebar with folders and environments');

    // Arrow keys walk the tree; right opens a folder and enters it, left goes back up.
    await page.getByRole('treeitem', { name: 'Operações' }).focus();
    await page.keyboard.press('ArrowRight');
    await expect(page.getByRole('treeitem', { name: 'Operações' })).toHaveAttribute(
      'aria-expanded',
      'true',
    );
    await page.keyboard.press('ArrowRight');
    await expect(page.getByRole('treeitem', { name: 'Gênesis' })).toBeFocused();
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await expect(page.getByRole('treeitem', { name: 'Operações' })).toHaveAttribute(
      'aria-expanded',
      'false',
    );
    await page.keyboard.press('End');
    await expect(page.getByRole('treeitem', { name: 'Beta' })).toBeFocused();

    // Vendas is carried above Operações: the cache first, then the stored map.
    await keyboardDrag(page, 'Vendas', ['ArrowUp', 'ArrowUp'], { row: 'Operações', band: 'after' });
    await expect.poll(() => topLevel(page)).toEqual(['Vendas', 'Operações', 'Alfa', 'Beta']);
    await expect
      .poll(async () => (await sidebarAnswer(request, owner, company)).sidebar_style)
      .toMatchObject({
        [`folder_${String(sales.id)}`]: { position: 0 },
        [`folder_${String(operations.id)}`]: { position: 1 },
      });

    // A favourite shows above the tree and tells the other screens.
    await page.evaluate(() => {
      const seen: unknown[] = [];
      (window as unknown as { favoriteEvents: unknown[] }).favoriteEvents = seen;
      window.addEventListener('tovu:favorite-changed', (event) => {
        seen.push((event as CustomEvent).detail);
      });
    });
    await page.getByRole('button', { name: 'Favorito: Alfa' }).click();
    const favorites = page.getByTestId('sidebar-favorites');
    await expect(favorites.getByRole('button', { name: 'Alfa' })).toBeVisible();
    await expect
      .poll(() =>
        page.evaluate(() => (window as unknown as { favoriteEvents: unknown[] }).favoriteEvents),
      )
      .toEqual([{ environmentId: alpha.id, favorite: true }]);
    await expect
      .poll(async () =>
        (await sidebarAnswer(request, owner, company)).favorite_environments.map((e) => e.id),
      )
      .toEqual([alpha.id]);

    // Beta, dropped in the middle of the Operações row, is filed there as its last environment.
    await keyboardDrag(page, 'Beta', ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp'], {
      row: 'Operações',
      band: 'into',
    });
    await expect.poll(() => topLevel(page)).toEqual(['Vendas', 'Operações', 'Alfa']);
    await page.getByRole('treeitem', { name: 'Operações' }).click();
    const inside = page.getByRole('group', { name: 'Operações' });
    await expect(inside.getByRole('treeitem')).toHaveText(['Gênesis', 'Beta']);
    await expect
      .poll(async () => {
        const { folders } = await sidebarAnswer(request, owner, company);
        const filed = folders.find((entry) => entry.folder?.id === operations.id);
        return filed?.folder?.environments.map((environment) => environment.id);
      })
      .toEqual([genesis.id, beta.id]);
    await expectAccessible(page, 'the sidebar with an open folder and a favourite');

    // By pointer: Alfa, let go in the middle band of the Vendas row, is filed there.
    const from = await page.getByRole('treeitem', { name: 'Alfa', exact: true }).boundingBox();
    const to = await page.getByRole('treeitem', { name: 'Vendas', exact: true }).boundingBox();
    if (!from || !to) throw new Error('the rows are not on screen');
    await page.mouse.move(from.x + 40, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + 40, from.y + from.height / 2 - 12, { steps: 3 });
    await expect(page.getByTestId('root-folders-dropzone')).toBeVisible();
    await page.mouse.move(to.x + 40, to.y + to.height / 2, { steps: 8 });
    await expect(page.getByRole('treeitem', { name: 'Vendas', exact: true })).toHaveAttribute(
      'data-drop-hint',
      'into',
    );
    await page.mouse.up();
    await expect.poll(() => topLevel(page)).toEqual(['Vendas', 'Operações']);
    await expect
      .poll(async () => {
        const { folders } = await sidebarAnswer(request, owner, company);
        const filed = folders.find((entry) => entry.folder?.id === sales.id);
        return filed?.folder?.environments.map((environment) => environment.id);
      })
      .toEqual([alpha.id]);

    // The folder page: its name, its environments with an accent-blind search.
    await page.getByRole('link', { name: 'Abrir a página da pasta Operações' }).click();
    await expect(page).toHaveURL(new RegExp(`/c/${company.uuid}/f/${String(operations.id)}$`));
    const folderPage = page.getByTestId('folder-page');
    await expect(folderPage.getByRole('textbox', { name: 'Nome da pasta' })).toHaveValue(
      'Operações',
    );
    await expect(page.getByRole('treeitem', { name: 'Operações' })).toHaveAttribute(
      'aria-selected',
      'true',
    );
    await expect(folderPage.getByRole('listitem')).toHaveCount(2);
    await folderPage.getByRole('searchbox', { name: 'Buscar ambientes' }).fill('GENESIS');
    await expect(folderPage.getByRole('listitem')).toHaveText([/Gênesis/]);
    await expectAccessible(page, 'the folder page');

    // A new name is stored when the box loses the focus; the sidebar follows.
    const name = folderPage.getByRole('textbox', { name: 'Nome da pasta' });
    await name.fill('Operações Sul');
    await name.press('Tab');
    await expect(page.getByText('Pasta editada com sucesso!')).toBeVisible();
    await expect(page.getByRole('treeitem', { name: 'Operações Sul' })).toBeVisible();

    await folderPage.getByRole('button', { name: 'Acessar Ambiente: Gênesis' }).click();
    await expect(page).toHaveURL(new RegExp(`/c/${company.uuid}/e/${genesis.uuid}/k$`));

    // An unknown folder leads home with a notice.
    await page.goto(`/c/${company.uuid}/f/987654`);
    await expect(page.getByText('Pasta não encontrada')).toBeVisible();
    await expect(page).toHaveURL(companyHomeUrl(company.uuid));
  });
});

test.describe('the folder menu', () => {
  test('makes, moves, edits and deletes folders', async ({ page, request }) => {
    const owner = await seedAccount(request, 'Irene');
    const company = await createCompany(request, owner, 'Menus SA');
    await createFolder(request, owner, company, 'Arquivo');
    await createFolder(request, owner, company, 'Projetos');
    await openSignedIn(page, owner);
    await expect.poll(() => topLevel(page)).toEqual(['Arquivo', 'Projetos']);

    const menu = async (folder: string, item: string) => {
      await page.getByRole('button', { name: `Ações da pasta ${folder}`, exact: true }).click();
      await page.getByRole('menuitem', { name: item, exact: true }).click();
    };

    // A sub-folder, from its dialog.
    await menu('Projetos', 'Nova subpasta');
    const create = page.getByRole('dialog', { name: 'Nova subpasta em "Projetos"' });
    await create.getByRole('textbox', { name: 'Nome da pasta' }).fill('Fase 1');
    await expectAccessible(page, 'the new sub-folder dialog');
    await create.getByRole('button', { name: 'Salvar' }).click();
    await expect(page.getByText('Subpasta criada')).toBeVisible();
    await page.getByRole('treeitem', { name: 'Projetos', exact: true }).click();
    await expect(page.getByRole('treeitem', { name: 'Fase 1' })).toHaveAttribute('aria-level', '2');

    // Moving it lists every other folder and the root, never itself.
    await menu('Fase 1', 'Mover para...');
    const move = page.getByRole('dialog', { name: 'Mover pasta' });
    await expect(move.getByRole('option')).toHaveText([
      'Raiz (sem pasta pai)',
      /Arquivo/,
      /Projetos/,
    ]);
    await expectAccessible(page, 'the move dialog');
    await move.getByRole('combobox').fill('arq');
    await expect(move.getByRole('option')).toHaveText([/Arquivo/]);
    await move.getByRole('option', { name: /Arquivo/ }).click();
    await expect(page.getByText('Pasta movida')).toBeVisible();
    await page.getByRole('treeitem', { name: 'Arquivo', exact: true }).click();
    await expect(
      page.getByRole('group', { name: 'Arquivo' }).getByRole('treeitem', { name: 'Fase 1' }),
    ).toBeVisible();

    // A new name and colour.
    await menu('Arquivo', 'Editar');
    const edit = page.getByRole('dialog', { name: 'Editar pasta' });
    await edit.getByRole('textbox', { name: 'Nome da pasta' }).fill('Arquivo Morto');
    await edit.getByRole('radio', { name: '#16a34a' }).check({ force: true });
    await edit.getByRole('button', { name: 'Salvar' }).click();
    await expect(page.getByText('Pasta editada com sucesso!')).toBeVisible();
    await expect(page.getByRole('treeitem', { name: 'Arquivo Morto' })).toBeVisible();

    // Deleting it hands its sub-folder to the root.
    await menu('Arquivo Morto', 'Excluir');
    const confirm = page.getByRole('alertdialog', {
      name: 'Deseja excluir a pasta Arquivo Morto?',
    });
    await expectAccessible(page, 'the delete confirmation');
    await confirm.getByRole('button', { name: 'Excluir' }).click();
    await expect(page.getByText('Pasta excluída com sucesso!')).toBeVisible();
    await expect.poll(() => topLevel(page)).toEqual(['Projetos', 'Fase 1']);
  });
});
