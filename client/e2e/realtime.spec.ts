import { expect, test, type Browser, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { addMembership, createCompany, type CompanyRecord } from './companies';
import { companyHomeUrl, openUserMenu } from './pages';
import { joined } from './realtime-frames';
import { openSignedIn, seedAccount, type SeededAccount } from './seeded-accounts';

/**
 * A browser profile of its own (nothing shared but the service) at the company's home, once its
 * realtime connection has joined the user's channel: events sent from then on reach it.
 */
async function openCompany(browser: Browser, account: SeededAccount, company: CompanyRecord) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const listening = joined(page, `private-user.${String(account.userId)}`);
  await openSignedIn(page, account);
  await expect(page).toHaveURL(companyHomeUrl(company.uuid));
  await listening;
  return page;
}

function onlineMember(page: Page, name: string) {
  return page.locator(`[data-testid="online-member"][title="${name}"]`);
}

test.describe('the realtime connection against the real service', () => {
  test('two members of a company see each other in its presence list', async ({
    browser,
    request,
  }) => {
    const owner = await seedAccount(request, 'Clara');
    const company = await createCompany(request, owner, 'Presença SA');
    const member = await seedAccount(request, 'Davi');
    addMembership(company, member.userId, 'member');

    const ownerPage = await openCompany(browser, owner, company);
    const memberPage = await openCompany(browser, member, company);
    try {
      await expect(onlineMember(memberPage, 'Clara')).toBeVisible();
      await expect(onlineMember(memberPage, 'Davi')).toBeVisible();
      await expect(onlineMember(ownerPage, 'Davi')).toBeVisible();
      await expectAccessible(ownerPage, 'the company home with two members online');

      // Leaving drops the member from the other's list.
      await memberPage.context().close();
      await expect(onlineMember(ownerPage, 'Davi')).toHaveCount(0);
      await expect(onlineMember(ownerPage, 'Clara')).toHaveCount(1);
    } finally {
      await ownerPage.context().close();
      await memberPage.context().close();
    }
  });

  test('a theme chosen in one window reaches the same user’s other window', async ({
    browser,
    request,
  }) => {
    const account = await seedAccount(request, 'Ester');
    const company = await createCompany(request, account, 'Tema Ltda');
    const first = await openCompany(browser, account, company);
    const second = await openCompany(browser, account, company);
    try {
      await expect(second.locator('html')).not.toHaveClass(/\bdark\b/);
      await openUserMenu(first);
      await first.getByRole('radio', { name: 'Escuro' }).click();
      await expect(first.locator('html')).toHaveClass(/\bdark\b/);
      await expect(second.locator('html')).toHaveClass(/\bdark\b/);
      expect(await second.evaluate(() => localStorage.getItem('theme'))).toBe('dark');
    } finally {
      await first.context().close();
      await second.context().close();
    }
  });
});
