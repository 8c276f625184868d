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

/** An environment (public unless asked) created through the API; the creator becomes its owner. */
export async function createEnvironment(
  request: APIRequestContext,
  session: ApiSession,
  company: CompanyRecord,
  name: string,
  folderId: number | null = null,
  permission: 'public' | 'private' = 'public',
): Promise<EnvironmentRecord> {
  const response = await request.post('/api/environment', {
    data: {
      name,
      user_id: session.userId,
      enterprise_id: company.id,
      permission,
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

async function sendJson(
  request: APIRequestContext,
  session: ApiSession,
  method: 'post' | 'put',
  path: string,
  data: unknown,
): Promise<Record<string, unknown>> {
  const response = await request[method](`/api${path}`, { data, headers: auth(session) });
  if (!response.ok()) {
    throw new Error(`${path}: ${String(response.status())} ${await response.text()}`);
  }
  return (await response.json()) as Record<string, unknown>;
}

export interface SectionRecord {
  readonly id: number;
  readonly name: string;
}

/** Sections created in order through the API. */
export async function createSections(
  request: APIRequestContext,
  session: ApiSession,
  company: CompanyRecord,
  environment: EnvironmentRecord,
  names: readonly string[],
): Promise<SectionRecord[]> {
  const sections: SectionRecord[] = [];
  for (const name of names) {
    const body = await sendJson(request, session, 'post', '/pipeline', {
      name,
      enterprise_id: company.id,
      environment_id: environment.id,
      color: '#22c55e',
      hide: 0,
      photo: '',
    });
    const pipeline = (body.pipeline ?? body) as { id: unknown };
    sections.push({ id: Number(pipeline.id), name });
  }
  return sections;
}

/** Gives a company member a role in an environment. */
export async function grantEnvironmentRole(
  request: APIRequestContext,
  session: ApiSession,
  environment: EnvironmentRecord,
  userId: number,
  permission: string,
): Promise<void> {
  await sendJson(request, session, 'post', '/permission-environment', {
    environment_id: environment.id,
    user_id: userId,
    permission,
  });
}

export interface ItemRecord {
  readonly id: number;
  readonly uuid: string;
  readonly title: string;
}

/** An item created through the API at the end of its section (under `parentId` when given). */
export async function createItem(
  request: APIRequestContext,
  session: ApiSession,
  environment: EnvironmentRecord,
  section: SectionRecord,
  title: string,
  parentId: number | null = null,
): Promise<ItemRecord> {
  const body = await sendJson(request, session, 'post', '/card', {
    title,
    user_id: session.userId,
    environment_id: environment.id,
    pipeline_id: section.id,
    parent_card_id: parentId,
    checklist: 0,
    top: false,
  });
  const card = body.card as { id: unknown; uuid: unknown };
  return { id: Number(card.id), uuid: String(card.uuid), title };
}

/** Restricts an item to those with full access in its environment and the listed people. */
export async function restrictItem(
  request: APIRequestContext,
  session: ApiSession,
  item: ItemRecord,
  allowedUserIds: readonly number[] = [],
): Promise<void> {
  await sendJson(request, session, 'put', `/card/${String(item.id)}/visibility`, {
    restricted: true,
    allowed_user_ids: allowedUserIds,
  });
}
