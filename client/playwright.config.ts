import { defineConfig, type ReporterDescription } from '@playwright/test';

const junitFile = process.env.TOVU_JUNIT;
const reporters: ReporterDescription[] = [['list']];
if (junitFile) reporters.push(['junit', { outputFile: junitFile }]);

export default defineConfig({
  testDir: './e2e',
  globalSetup: './e2e/global-setup.ts',
  // Two cores are shared with the rest of the build: one browser at a time.
  workers: 1,
  fullyParallel: false,
  forbidOnly: Boolean(process.env.CI),
  // Generous ceilings: on a busy machine password hashing, mail and the first paint take seconds.
  timeout: 120_000,
  expect: { timeout: 15_000 },
  reporter: reporters,
  use: {
    // Set by the global setup once the service listens; workers start after it and inherit it.
    baseURL: process.env.TOVU_E2E_BASE_URL,
    locale: 'pt-BR',
    trace: 'retain-on-failure',
  },
  projects: [
    {
      name: 'chromium',
      use: {
        browserName: 'chromium',
        launchOptions: {
          // Debian's Chromium; no browser is downloaded.
          executablePath: process.env.TOVU_CHROMIUM ?? '/usr/bin/chromium',
          args: [
            '--headless',
            '--no-sandbox',
            '--disable-gpu',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            '--no-first-run',
            '--disable-quic',
          ],
        },
      },
    },
  ],
});
