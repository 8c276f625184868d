import { randomUUID } from 'node:crypto';
import type { APIRequestContext } from '@playwright/test';
import type { ApiSession, CompanyRecord } from './companies';
import { timestamp, withDatabase } from './database';

export interface FolderRecord {
  readonly id: number;
  readonly name: string;
}

export interface EnvironmentRecord {
  readonly id: number;
  readonly uuid: string;
  readonly name: string;
}

function auth(session: ApiSession) {
  return { Authorization: `Bearer ${session.token}` };
}

/** Creates a folder through the API (null parent: at the root). */
export async function createFolder(
  request: APIRequestContext,
  session: ApiSession,
  company: CompanyRecord,
  name: string,
  parentId: number | null = null,
): Promise<FolderRecord> {
  const response = await request.post('/api/folder', {
    data: { name, parent_id: parentId, enterprise_id: company.id, emoji: '' },
    headers: auth(session),
  });
  if (!response.ok()) {
    throw new Error(`create folder: ${String(response.status())} ${await response.text()}`);
  }
  const body = (await response.json()) as { folder?: { id: unknown }; id?: unknown };
  return { id: Number(body.folder?.id ?? body.id), name };
}

/** A public environment owned by the session's user, written beside the service. */
export function seedEnvironment(
  session: ApiSession,
  company: CompanyRecord,
  name: string,
  folderId: number | null = null,
): EnvironmentRecord {
  const uuid = randomUUID();
  const now = timestamp();
  const id = withDatabase((db) => {
    const created = db
      .prepare(
        `INSERT INTO environments (uuid, enterprise_id, folder_id, name, permission, created_by,
          created_at, updated_at) VALUES (?, ?, ?, ?, 'public', ?, ?, ?)`,
      )
      .run(uuid, company.id, folderId, name, session.userId, now, now);
    const environmentId = Number(created.lastInsertRowid);
    db.prepare(
      `INSERT INTO environment_members (environment_id, user_id, role, created_at, updated_at)
        VALUES (?, ?, 'owner', ?, ?)`,
    ).run(environmentId, session.userId, now, now);
    return environmentId;
  });
  return { id, uuid, name };
}

/** The sidebar answer the service holds for the user (GET /folder). */
export async function sidebarAnswer(
  request: APIRequestContext,
  session: ApiSession,
  company: CompanyRecord,
): Promise<{
  sidebar_style: Record<string, unknown>;
  favorite_environments: { id: number }[];
  folders: { folder?: { id: number; environments: { id: number }[] } }[];
}> {
  const response = await request.get('/api/folder', {
    params: { enterprise_id: company.id, user_id: session.userId },
    headers: auth(session),
  });
  if (!response.ok()) throw new Error(`sidebar: ${String(response.status())}`);
  return (await response.json()) as Awaited<ReturnType<typeof sidebarAnswer>>;
}
