import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startService } from './service-process';

const clientDir = fileURLToPath(new URL('..', import.meta.url));
const repoDir = path.resolve(clientDir, '..');

/** Environment variables through which the tests learn the service's address and files. */
export const BASE_URL_VARIABLE = 'TOVU_E2E_BASE_URL';
export const DATA_DIR_VARIABLE = 'TOVU_E2E_DATA_DIR';
export const SERVICE_BIN_VARIABLE = 'TOVU_E2E_SERVICE_BIN';

/**
 * Starts one real service on a fresh data directory, serving the built client, for the whole run.
 * Returns the teardown, which stops it with SIGTERM and removes the data directory.
 */
export default async function globalSetup(): Promise<() => Promise<void>> {
  const webRoot = path.join(clientDir, 'dist');
  if (!existsSync(path.join(webRoot, 'index.html'))) {
    throw new Error(`${webRoot}/index.html is missing: run "npm run build" first`);
  }
  const binary = process.env.TOVU_SERVICE_BIN ?? path.join(repoDir, 'build', 'bin', 'tovu-service');
  const dataDir = await mkdtemp(path.join(tmpdir(), 'tovu-e2e-'));

  try {
    const service = await startService({ binary, dataDir, webRoot });
    process.env[BASE_URL_VARIABLE] = service.baseUrl;
    // Mail goes to <data dir>/outbox/; staff accounts are made by the same binary.
    process.env[DATA_DIR_VARIABLE] = dataDir;
    process.env[SERVICE_BIN_VARIABLE] = binary;
    return async () => {
      try {
        await service.stop();
      } finally {
        await rm(dataDir, { recursive: true, force: true });
      }
    };
  } catch (error) {
    await rm(dataDir, { recursive: true, force: true });
    throw error;
  }
}
