import { expect, test, type Page } from '@playwright/test';

/** Puts a link on the current screen, as message text or a preview would render it. */
async function addLink(page: Page, attributes: Record<string, string>) {
  await page.evaluate((attrs) => {
    document.getElementById('test-link')?.remove();
    const link = document.createElement('a');
    for (const [name, value] of Object.entries(attrs)) link.setAttribute(name, value);
    link.id = 'test-link';
    link.textContent = 'link';
    link.style.cssText = 'position:fixed;top:8px;left:8px;z-index:9999;padding:8px;background:#fff';
    document.body.appendChild(link);
  }, attributes);
  return page.locator('#test-link');
}

/** Marks the document: the mark survives navigation inside the client, not a page load. */
async function markDocument(page: Page) {
  await page.evaluate(() => {
    Object.assign(window, { __sameDocument: true });
  });
}

function sameDocument(page: Page): Promise<boolean> {
  return page.evaluate(() => (window as { __sameDocument?: boolean }).__sameDocument === true);
}

test.describe('links in a browser', () => {
  test.beforeEach(async ({ page }) => {
    await page.goto('/login');
    await expect(page.getByLabel('E-mail', { exact: true })).toBeVisible();
    await markDocument(page);
  });

  test('links into the client navigate inside it without loading the page', async ({
    page,
    baseURL,
  }) => {
    const cases: [string, RegExp][] = [
      [`${baseURL ?? ''}/forgot-password?from=link`, /\/forgot-password\?from=link$/],
      ['https://elsewhere.example/open?to=%2Fsign-up', /\/sign-up$/],
      ['http://localhost:1/sign-up#top', /\/sign-up#top$/],
    ];
    for (const [href, expected] of cases) {
      await (await addLink(page, { href })).click();
      await expect(page).toHaveURL(expected);
      expect(await sameDocument(page)).toBe(true);
    }
  });

  test('the platform keeps what it does with other clicks', async ({ page, context, baseURL }) => {
    const internal = `${baseURL ?? ''}/forgot-password`;

    // Control held: the browser opens the link in a new tab; this page stays.
    const link = await addLink(page, { href: internal });
    const [tab] = await Promise.all([
      context.waitForEvent('page'),
      link.click({ modifiers: ['Control'] }),
    ]);
    await tab.close();
    await expect(page).toHaveURL(/\/login$/);

    // An external link with its own target opens as the browser does it (served here).
    await context.route('http://tovu-test.invalid/**', (route) =>
      route.fulfill({ contentType: 'text/html', body: '<p>elsewhere</p>' }),
    );
    const external = await addLink(page, {
      href: 'http://tovu-test.invalid/elsewhere',
      target: '_blank',
    });
    const [popup] = await Promise.all([context.waitForEvent('page'), external.click()]);
    await expect.poll(() => popup.url()).toContain('tovu-test.invalid/elsewhere');
    await popup.close();
    await expect(page).toHaveURL(/\/login$/);
    expect(await sameDocument(page)).toBe(true);

    // A link marked not to be intercepted loads the page anew.
    await (await addLink(page, { href: internal, 'data-no-intercept': '' })).click();
    await expect(page).toHaveURL(/\/forgot-password$/);
    expect(await sameDocument(page)).toBe(false);
  });
});
