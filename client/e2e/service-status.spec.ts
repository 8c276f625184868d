import { expect, test, type Page } from '@playwright/test';

const status = (page: Page) => page.getByTestId('service-status');

test.describe('service status screen against the real service', () => {
  for (const route of ['/', '/c/abc/e/def']) {
    test(`shows the reachable service at ${route}`, async ({ page, request }) => {
      const health = await request.get('/api/health');
      expect(health.ok()).toBe(true);
      const { version } = (await health.json()) as { version: string };

      await page.goto(route);

      await expect(page.locator('html')).toHaveAttribute('lang', 'pt-BR');
      await expect(page.getByRole('heading', { name: 'Tovu' })).toBeVisible();
      await expect(status(page)).toHaveAttribute('data-state', 'reachable');
      await expect(status(page)).toContainText('Serviço disponível');
      await expect(page.getByTestId('service-version')).toHaveText(version);
    });
  }

  test('shows unreachable when the health check fails and recovers on retry', async ({ page }) => {
    await page.route('**/api/health', (route) => route.abort('connectionrefused'));
    await page.goto('/');

    await expect(status(page)).toHaveAttribute('data-state', 'unreachable');
    await expect(status(page)).toContainText('Serviço indisponível');
    await expect(page.getByTestId('service-version')).toHaveCount(0);

    await page.unroute('**/api/health');
    await page.getByRole('button', { name: 'Tentar novamente' }).click();

    await expect(status(page)).toHaveAttribute('data-state', 'reachable');
    await expect(page.getByRole('button', { name: 'Tentar novamente' })).toHaveCount(0);
  });

  test('asks the service named by the host runtime record, not the page origin', async ({
    page,
  }) => {
    // The desktop host injects this before any page script; a made-up host proves which one is used.
    const runtimeService = 'http://runtime-service.test:8787';
    await page.addInitScript((serviceUrl) => {
      (globalThis as { __TOVU_RUNTIME__?: unknown }).__TOVU_RUNTIME__ = { serviceUrl };
    }, `${runtimeService}/`);
    await page.route(`${runtimeService}/api/health`, (route) =>
      route.fulfill({
        json: { status: 'ok', name: 'tovu-service', version: '9.9.9-runtime' },
        headers: { 'Access-Control-Allow-Origin': '*' },
      }),
    );

    await page.goto('/');

    await expect(status(page)).toHaveAttribute('data-state', 'reachable');
    await expect(page.getByTestId('service-version')).toHaveText('9.9.9-runtime');
  });

  test('serves translations and the site-association file unhashed', async ({ request }) => {
    for (const language of ['pt-BR', 'en']) {
      const response = await request.get(`/locales/${language}/translation.json`);
      expect(response.ok()).toBe(true);
      const catalogue = (await response.json()) as { service_status?: { retry?: string } };
      expect(typeof catalogue.service_status?.retry).toBe('string');
    }

    const association = await request.get('/.well-known/app-site-association.json');
    expect(association.ok()).toBe(true);
    const body = (await association.json()) as {
      applinks: { details: { components: { '/': string }[] }[] };
    };
    const paths = body.applinks.details.flatMap((detail) => detail.components.map((c) => c['/']));
    expect(paths).toEqual(['/c/*', '/e/*', '/t/*', '/f/*']);
  });
});
