import path from 'node:path';
import Database from 'better-sqlite3';

/**
 * A short piece of work on the service's own database, for what its API does not offer yet
 * (memberships) and for fixtures the API would rate-limit. The service keeps the database in WAL
 * mode with a busy timeout, so a brief write beside it is safe.
 */
export function withDatabase<T>(work: (db: Database.Database) => T): T {
  const dataDir = process.env.TOVU_E2E_DATA_DIR;
  if (!dataDir) throw new Error('TOVU_E2E_DATA_DIR is not set: run through the global setup');
  const db = new Database(path.join(dataDir, 'tovu.sqlite3'), { timeout: 5_000 });
  try {
    return work(db);
  } finally {
    db.close();
  }
}

/** The service's timestamp form: ISO 8601 in UTC. */
export function timestamp(): string {
  return new Date().toISOString();
}
