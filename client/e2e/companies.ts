import type { APIRequestContext } from '@playwright/test';
import { timestamp, withDatabase } from './database';

/** Who acts in an API call: a bearer token and its user. */
export interface ApiSession {
  readonly token: string;
  readonly userId: number;
}

export interface CompanyRecord {
  readonly id: number;
  readonly uuid: string;
  readonly name: string;
}

async function json(response: Awaited<ReturnType<APIRequestContext['post']>>, what: string) {
  if (!response.ok()) {
    throw new Error(`${what}: ${String(response.status())} ${await response.text()}`);
  }
  return (await response.json()) as Record<string, unknown>;
}

/** Creates a company owned by the session's user. */
export async function createCompany(
  request: APIRequestContext,
  session: ApiSession,
  name: string,
): Promise<CompanyRecord> {
  const body = await json(
    await request.post('/api/enterprise', {
      data: {
        name,
        user_id: session.userId,
        description: '',
        photo: '',
        links: [],
        is_new_enterprise: false,
      },
      headers: { Authorization: `Bearer ${session.token}` },
    }),
    'create company',
  );
  const company = (body.enterprise ?? body) as { id: unknown; uuid: string; name: string };
  return { id: Number(company.id), uuid: company.uuid, name: company.name };
}

/** What the service holds as the user's last company (GET /users/verify-currents). */
export async function lastCompanyUuid(
  request: APIRequestContext,
  session: ApiSession,
): Promise<string | null> {
  const body = await json(
    await request.get('/api/users/verify-currents', {
      headers: { Authorization: `Bearer ${session.token}` },
    }),
    'verify-currents',
  );
  return typeof body.last_enterprise_uuid === 'string' ? body.last_enterprise_uuid : null;
}

// Memberships are changed in the database: the members area (invitations, removal) is not part
// of the service yet.

export function addMembership(
  company: CompanyRecord,
  userId: number,
  role: 'owner' | 'manager' | 'member',
): void {
  withDatabase((db) =>
    db
      .prepare(
        'INSERT INTO enterprise_members (enterprise_id, user_id, role, created_at) VALUES (?, ?, ?, ?)',
      )
      .run(company.id, userId, role, timestamp()),
  );
}

export function removeMembership(company: CompanyRecord, userId: number): void {
  withDatabase((db) =>
    db
      .prepare('DELETE FROM enterprise_members WHERE enterprise_id = ? AND user_id = ?')
      .run(company.id, userId),
  );
}
