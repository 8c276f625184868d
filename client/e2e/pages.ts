import { expect, type Page } from '@playwright/test';

/** Fills and sends the sign-in form in Portuguese. */
export async function signInThroughForm(page: Page, email: string, password: string) {
  await page.getByLabel('E-mail', { exact: true }).fill(email);
  await page.getByLabel('Senha', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Entrar', exact: true }).click();
}

/** Signs in from the sign-in screen and waits for the signed-in landing. */
export async function signIn(page: Page, email: string, password: string) {
  await page.goto('/login');
  await signInThroughForm(page, email, password);
  await expect(page.getByTestId('signed-in-user')).toContainText(email);
}

/** Opens the user menu at the top of the sidebar. */
export async function openUserMenu(page: Page) {
  await page.getByTestId('user-menu-trigger').click();
  await expect(page.getByTestId('user-menu')).toBeVisible();
}

/** The address of a company's home, as a pattern for `toHaveURL`. */
export function companyHomeUrl(uuid: string): RegExp {
  return new RegExp(`/c/${uuid}/?$`);
}

export function storageSizes(page: Page) {
  return page.evaluate(() => ({ local: localStorage.length, session: sessionStorage.length }));
}

/** The number of entries in the persisted cache image, or null when there is none. */
export function persistedQueryCount(page: Page): Promise<number | null> {
  return page.evaluate(
    () =>
      new Promise<number | null>((resolve, reject) => {
        const open = indexedDB.open('keyval-store');
        open.onerror = () => {
          reject(new Error('cannot open keyval-store'));
        };
        open.onupgradeneeded = () => {
          open.result.createObjectStore('keyval');
        };
        open.onsuccess = () => {
          const read = open.result
            .transaction('keyval', 'readonly')
            .objectStore('keyval')
            .get('tovu-rq-cache');
          read.onsuccess = () => {
            const value: unknown = read.result;
            open.result.close();
            if (typeof value !== 'string') {
              resolve(null);
              return;
            }
            const image = JSON.parse(value) as { clientState?: { queries?: unknown[] } };
            resolve(image.clientState?.queries?.length ?? 0);
          };
          read.onerror = () => {
            reject(new Error('cannot read the cache image'));
          };
        };
      }),
  );
}
