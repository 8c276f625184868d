import { readFileSync } from 'node:fs';
import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { createVerifiedAccount, freshEmail, PASSWORD, signUpThroughApi } from './accounts';
import { openUserMenu } from './pages';

type Catalogue = { readonly [key: string]: string | Catalogue };

function catalogue(language: string): Catalogue {
  const file = new URL(`../assets/locales/${language}/translation.json`, import.meta.url);
  return JSON.parse(readFileSync(file, 'utf8')) as Catalogue;
}

function leaves(node: Catalogue, prefix = ''): Map<string, string> {
  const out = new Map<string, string>();
  for (const [key, value] of Object.entries(node)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === 'string') out.set(path, value);
    else for (const [child, text] of leaves(value, path)) out.set(child, text);
  }
  return out;
}

/**
 * The Portuguese texts an English screen must never show: every Portuguese text that differs
 * from its English one, cut at its placeholders into pieces long enough to mean something.
 */
function portugueseTexts(): string[] {
  const english = leaves(catalogue('en'));
  const pieces = new Set<string>();
  for (const [key, text] of leaves(catalogue('pt-BR'))) {
    if (english.get(key) === text) continue;
    for (const piece of text.split(/\{\{\w+\}\}/)) {
      if (piece.trim().length >= 6) pieces.add(piece.trim());
    }
  }
  return [...pieces];
}

/**
 * What of Portuguese the page shows in English: catalogue texts and letters English never uses,
 * in the text and in the attributes people meet (placeholders, titles, names, alternatives).
 * Elements marked in another language (the language names of the switchers) are left out.
 */
function portugueseOn(page: Page, texts: readonly string[]): Promise<string[]> {
  return page.evaluate((portuguese) => {
    const inEnglish = (element: Element | null) =>
      (element?.closest('[lang]')?.getAttribute('lang') ?? 'en').startsWith('en');
    const shown: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (parent && !parent.closest('script, style') && inEnglish(parent)) {
        shown.push(node.textContent ?? '');
      }
    }
    for (const element of document.body.querySelectorAll(
      '[placeholder], [title], [aria-label], [alt]',
    )) {
      if (!inEnglish(element)) continue;
      for (const name of ['placeholder', 'title', 'aria-label', 'alt']) {
        shown.push(element.getAttribute(name) ?? '');
      }
    }
    const all = shown.join('\n');
    const found = portuguese.filter((text) => all.includes(text));
    const letters = /[^\n]{0,30}[ãõçÃÕÇ][^\n]{0,30}/.exec(all);
    if (letters) found.push(`Portuguese letters: "${letters[0]}"`);
    return found;
  }, texts);
}

/** Signs in from the sign-in screen switched to English (signing out forgets the language). */
async function signInInEnglish(page: Page, email: string, password: string) {
  await page.goto('/login');
  await page.getByRole('button', { name: 'English' }).click();
  await page.getByLabel('Email', { exact: true }).fill(email);
  await page.getByLabel('Password', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

test.describe('the screens built so far, in English', () => {
  test('show no Portuguese and pass the accessibility check', async ({ page, request }) => {
    const texts = portugueseTexts();
    const check = async (screen: string) => {
      // The text check skips what is marked in another language: the page itself must not be.
      await expect(page.locator('html')).toHaveAttribute('lang', 'en');
      expect(await portugueseOn(page, texts), screen).toEqual([]);
      await expectAccessible(page, `${screen} in English`);
    };

    await signInInEnglish(page, 'not-an-address', PASSWORD);
    await expect(page.getByText('Invalid email', { exact: true })).toBeVisible();
    await check('the sign-in screen with an invalid address');

    await page.goto('/sign-up');
    await page.getByRole('button', { name: 'Create account' }).click();
    await expect(page.getByText('Name is required.')).toBeVisible();
    await check('the sign-up form with its errors');

    await page.goto('/sign-up/invite/7a7641ea-9bc5-46a1-899d-a6d7d5ce9517');
    await page.getByLabel('Password', { exact: true }).fill('letters42');
    await page.getByLabel('Confirm password', { exact: true }).fill('letters43');
    await page.getByRole('button', { name: 'Create account' }).click();
    await expect(page.getByText('The passwords are different.')).toBeVisible();
    await check('the invitation sign-up with different passwords');

    await page.goto('/forgot-password');
    await page.getByLabel('Email', { exact: true }).fill(freshEmail('nobody'));
    await page.getByRole('button', { name: 'Send code' }).click();
    await expect(page.getByTestId('code-input')).toBeVisible();
    await check('the forgotten-password code step');

    await page.goto('/reset-password?token=made-up');
    await page.getByLabel('New password', { exact: true }).fill('short1');
    await page.getByLabel('Confirm password', { exact: true }).fill('short1');
    await page.getByRole('button', { name: 'Change password' }).click();
    await expect(
      page.getByText(
        'The password must be at least 8 characters long and contain a letter and a number.',
      ),
    ).toBeVisible();
    await check('the reset by link with a password the rule refuses');

    await page.goto('/recover-account/7a7641ea-9bc5-46a1-899d-a6d7d5ce9517/ABC123');
    await expect(page.getByTestId('recover-account-error')).toBeVisible();
    await check('the recovery link refused');

    await page.goto('/email-verified?token=made-up');
    await expect(page.getByTestId('verification-phase')).toHaveAttribute('data-phase', 'failed');
    await check('the verification link that failed');

    for (const [path, screen] of [
      ['/status', 'the status screen'],
      ['/x/nowhere', 'the not-found screen'],
      ['/admin/login', 'the staff sign-in'],
    ] as const) {
      await page.goto(path);
      await expect(page.getByRole('heading').first()).toBeVisible();
      await check(screen);
    }

    // Signed in: the code screen of an unverified account, then the way to the company home.
    const unverified = await signUpThroughApi(request, 'Nuno', 'en');
    await signInInEnglish(page, unverified, PASSWORD);
    await expect(page).toHaveURL(/\/verify-email$/);
    await check('the code screen');
    await page.getByRole('button', { name: 'Leave this account' }).click();
    await expect(page).toHaveURL(/\/login$/);

    const account = await createVerifiedAccount(request, 'Nora', 'en');
    await signInInEnglish(page, account.email, account.password);
    await expect(page).toHaveURL(/\/onboarding$/);
    await check('the onboarding welcome');
    await page.getByRole('button', { name: 'Create company' }).click();
    await page.getByRole('button', { name: 'Create company' }).click();
    await expect(page.getByText('Enter the company name.')).toBeVisible();
    await check('the company form with its error');
    await page.getByLabel('Company name').fill('Nora Works');
    await page.getByRole('button', { name: 'Create company' }).click();
    await expect(page.getByText('Company registered successfully!')).toBeVisible();
    await expect(page.getByTestId('current-company')).toHaveText('Nora Works');
    await check('the company home');
    await openUserMenu(page);
    await check('the user menu');

    // Last: the attempt to open the desktop application leaves the browser asking about it.
    await page.goto('/open?to=%2Fstatus');
    await expect(page.getByRole('button', { name: 'Continue in the browser' })).toBeVisible();
    await check('the link opener offering the browser');
  });
});
