import { spawnSync } from 'node:child_process';
import type { APIRequestContext } from '@playwright/test';
import { codeIn, nextMailTo, outboxSnapshot } from './outbox';

export const PASSWORD = 'segredo123';

let counter = 0;

/** An address no earlier test of this run has used. */
export function freshEmail(prefix: string): string {
  counter += 1;
  // Lower case: the service keeps addresses lower-cased.
  return `${prefix}-${String(Date.now())}-${String(counter)}@example.com`.toLowerCase();
}

export interface Account {
  readonly name: string;
  readonly email: string;
  readonly password: string;
}

/** An account made through the API, with the session its verification signed in with. */
export interface VerifiedAccount extends Account {
  readonly token: string;
  readonly userId: number;
}

async function ok(response: Awaited<ReturnType<APIRequestContext['post']>>, what: string) {
  if (!response.ok()) {
    throw new Error(`${what}: ${String(response.status())} ${await response.text()}`);
  }
  return (await response.json()) as Record<string, unknown>;
}

type Language = 'pt-BR' | 'en';

/** Signs up through the API with a fresh address, left unverified; answers the address. */
export async function signUpThroughApi(
  request: APIRequestContext,
  name: string,
  lang: Language = 'pt-BR',
): Promise<string> {
  const email = freshEmail(name.toLowerCase());
  await ok(
    await request.post('/api/user', {
      data: { name, email, phone: '+5511987654321', password: PASSWORD, token: null, lang },
    }),
    'sign-up',
  );
  return email;
}

/** Signs up through the API and confirms the address with the mailed code. */
export async function createVerifiedAccount(
  request: APIRequestContext,
  name: string,
  lang: Language = 'pt-BR',
): Promise<VerifiedAccount> {
  const seen = outboxSnapshot();
  const email = await signUpThroughApi(request, name, lang);
  const code = codeIn(await nextMailTo(email, seen));
  const signIn = await ok(
    await request.post('/api/auth', { data: { email, password: PASSWORD, lang } }),
    'sign-in',
  );
  const token = String(signIn.token);
  await ok(
    await request.post('/api/email/verify-code', {
      data: { code },
      headers: { Authorization: `Bearer ${token}` },
    }),
    'verify',
  );
  const user = signIn.user as { id: unknown };
  return { name, email, password: PASSWORD, token, userId: Number(user.id) };
}

/** Makes a staff account with the service's own command, the password on stdin. */
export function createStaffAccount(email: string, password: string): void {
  const binary = process.env.TOVU_E2E_SERVICE_BIN;
  const dataDir = process.env.TOVU_E2E_DATA_DIR;
  if (!binary || !dataDir) throw new Error('run through the global setup');
  const result = spawnSync(binary, ['--data-dir', dataDir, 'staff', 'add', email, 'Equipe'], {
    input: `${password}\n`,
    encoding: 'utf8',
    timeout: 60_000,
  });
  if (result.status !== 0) {
    throw new Error(`staff add failed (${String(result.status)}): ${result.stderr}`);
  }
}
