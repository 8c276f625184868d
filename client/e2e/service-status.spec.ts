import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';

const status = (page: Page) => page.getByTestId('service-status');

test.describe('sign-in screen and service status against the real service', () => {
  test('a visitor of / lands on the sign-in screen, which reaches the service', async ({
    page,
    request,
  }) => {
    const health = await request.get('/api/health');
    expect(health.ok()).toBe(true);
    const { version } = (await health.json()) as { version: string };

    await page.goto('/');

    await expect(page).toHaveURL(/\/login$/);
    await expect(page.locator('html')).toHaveAttribute('lang', 'pt-BR');
    await expect(page.locator('html')).toHaveClass(/force-light/);
    await expect(page.getByRole('heading', { name: 'Entrar' })).toBeVisible();
    await expect(status(page)).toHaveAttribute('data-state', 'reachable');
    await expect(page.getByTestId('service-version')).toHaveText(version);
    await expectAccessible(page, 'the sign-in screen');
  });

  test('a deep address is served the application, which shows its not-found screen', async ({
    page,
  }) => {
    await page.goto('/x/abc/e/def/nowhere');
    await expect(page.getByRole('heading', { name: 'Página não encontrada' })).toBeVisible();
    await expectAccessible(page, 'the not-found screen');
  });

  test('a signed-out visit to a guarded address remembers it for after sign-in', async ({
    page,
  }) => {
    await page.goto('/verify-email?x=1');
    await expect(page).toHaveURL(/\/login\?redirect=%2Fverify-email%3Fx%3D1$/);
  });

  test('the status screen shows unreachable when the check fails and recovers on retry', async ({
    page,
  }) => {
    await page.route('**/api/health', (route) => route.abort('connectionrefused'));
    await page.goto('/status');

    await expect(status(page)).toHaveAttribute('data-state', 'unreachable');
    await expect(status(page)).toContainText('Serviço indisponível');
    await expect(page.getByTestId('service-version')).toHaveCount(0);
    await expectAccessible(page, 'the status screen, unreachable');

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
    // Answered as the service would: credentialed CORS for the page's own origin.
    await page.route(`${runtimeService}/api/**`, (route) => {
      const origin = route.request().headers().origin ?? '';
      return route.request().url().endsWith('/api/health')
        ? route.fulfill({
            json: { status: 'ok', name: 'tovu-service', version: '9.9.9-runtime' },
            headers: {
              'Access-Control-Allow-Origin': origin,
              'Access-Control-Allow-Credentials': 'true',
            },
          })
        : route.abort('connectionrefused');
    });

    await page.goto('/login');

    await expect(status(page)).toHaveAttribute('data-state', 'reachable');
    await expect(page.getByTestId('service-version')).toHaveText('9.9.9-runtime');
  });

  test('serves translations and the site-association file unhashed', async ({ request }) => {
    const expected = { 'pt-BR': 'Entrar', en: 'Sign in' };
    for (const [language, title] of Object.entries(expected)) {
      const response = await request.get(`/locales/${language}/translation.json`);
      expect(response.ok()).toBe(true);
      const catalogue = (await response.json()) as { login_title?: string };
      expect(catalogue.login_title).toBe(title);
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
