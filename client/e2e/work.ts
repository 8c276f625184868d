import type { APIRequestContext } from '@playwright/test';
import type { ApiSession, CompanyRecord } from './companies';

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

/** A public environment created through the API; the creator becomes its owner. */
export async function createEnvironment(
  request: APIRequestContext,
  session: ApiSession,
  company: CompanyRecord,
  name: string,
  folderId: number | null = null,
): Promise<EnvironmentRecord> {
  const response = await request.post('/api/environment', {
    data: {
      name,
      user_id: session.userId,
      enterprise_id: company.id,
      permission: 'public',
      photo: '',
      folder_id: folderId,
      lead: true,
      color: '#2563eb',
    },
    headers: auth(session),
  });
  if (!response.ok()) {
    throw new Error(`create environment: ${String(response.status())} ${await response.text()}`);
  }
  const body = (await response.json()) as { environment: { id: unknown; uuid: string } };
  return { id: Number(body.environment.id), uuid: body.environment.uuid, name };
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
