import { createHash, randomBytes, randomUUID } from 'node:crypto';
import { expect, type APIRequestContext, type Page } from '@playwright/test';
import { createVerifiedAccount, freshEmail, PASSWORD, type Account } from './accounts';
import type { ApiSession } from './companies';
import { timestamp, withDatabase } from './database';

/** A verified account made in the database, with a session token the service accepts. */
export interface SeededAccount extends Account, ApiSession {}

let passwordHash: string | null = null;

/**
 * The stored hash of the tests' password, taken from one account made through the API: the
 * service hashes with Argon2id, which the seeded accounts share.
 */
async function templatePasswordHash(request: APIRequestContext): Promise<string> {
  if (passwordHash !== null) return passwordHash;
  const template = await createVerifiedAccount(request, 'Modelo');
  passwordHash = withDatabase((db) => {
    const row = db
      .prepare('SELECT password_hash FROM users WHERE email = ?')
      .get(template.email) as { password_hash: string } | undefined;
    if (!row) throw new Error('the template account is not in the database');
    return row.password_hash;
  });
  return passwordHash;
}

/**
 * A verified account and a token, written to the database: the service limits sign-ups and
 * sign-ins per address, and these tests need many people without exercising those screens.
 */
export async function seedAccount(
  request: APIRequestContext,
  name: string,
): Promise<SeededAccount> {
  const hash = await templatePasswordHash(request);
  const email = freshEmail(name.normalize('NFD').replace(/[^\w]/g, '').toLowerCase());
  const token = randomBytes(32).toString('hex');
  const now = timestamp();
  const userId = withDatabase((db) => {
    const created = db
      .prepare(
        `INSERT INTO users (uuid, name, email, phone, password_hash, email_verified_at, created_at,
          updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(randomUUID(), name, email, '+5511987654321', hash, now, now, now);
    const id = Number(created.lastInsertRowid);
    db.prepare('INSERT INTO access_tokens (user_id, token_hash, created_at) VALUES (?, ?, ?)').run(
      id,
      createHash('sha256').update(token).digest('hex'),
      now,
    );
    return id;
  });
  return { name, email, password: PASSWORD, token, userId };
}

/**
 * Opens the application as the account, the way a returning user does: the session is in the
 * page's storage and the application restores it, then the home chooser runs.
 */
export async function openSignedIn(page: Page, account: SeededAccount, path = '/'): Promise<void> {
  await page.goto('/status');
  await page.evaluate(
    ({ token, user }) => {
      localStorage.setItem('token', token);
      localStorage.setItem('user', JSON.stringify(user));
    },
    {
      token: account.token,
      user: {
        id: account.userId,
        name: account.name,
        email: account.email,
        email_verified_at: timestamp(),
      },
    },
  );
  await page.goto(path);
  await expect(page.getByTestId('signed-in-user')).toContainText(account.email);
}
