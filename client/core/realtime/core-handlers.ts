import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { foldersKey, environmentsKey } from '../enterprise/enterprise-keys';
import { suggestedCompanyOf } from '../enterprise/company-access';
import type { Company } from '../enterprise/enterprise-types';
import {
  dispatchWindowEvent,
  ENVIRONMENT_MODEL_APPLIED_EVENT,
  ENVIRONMENT_MODEL_CREATED_EVENT,
} from '../events/window-events';
import { applyRemotePreference } from '../preferences/remote-preference';
import { storeRole } from '../session/auth-storage';
import type { RoleRecord } from '../session/auth-types';
import { roleQueryKey } from '../session/use-company-role';
import type { EventHandlers } from './realtime-types';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** An id as text, for ids that arrive as numbers or as digits. */
function idText(value: unknown): string | null {
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  if (typeof value === 'string' && value !== '') return value;
  return null;
}

function sameId(a: unknown, b: unknown): boolean {
  const left = idText(a);
  return left !== null && left === idText(b);
}

function isRole(value: unknown): value is RoleRecord {
  return (typeof value === 'string' && value !== '') || isRecord(value);
}

/** Applies `change` to every record of a cached list, whatever its wrapping (array, `data`, pages). */
function mapListRecords(
  data: unknown,
  change: (record: Record<string, unknown>) => Record<string, unknown>,
  listFields: readonly string[] = ['data'],
): unknown {
  if (Array.isArray(data)) {
    const list: readonly unknown[] = data;
    const next = list.map((entry) => (isRecord(entry) ? change(entry) : entry));
    return next.some((entry, index) => entry !== list[index]) ? next : data;
  }
  if (!isRecord(data)) return data;
  let next: Record<string, unknown> = data;
  for (const field of ['pages', ...listFields]) {
    const value = data[field];
    if (!Array.isArray(value) && !isRecord(value)) continue;
    const mapped =
      field === 'pages' && Array.isArray(value)
        ? mapPages(value, change, listFields)
        : mapListRecords(value, change, listFields);
    if (mapped !== value) next = { ...next, [field]: mapped };
  }
  return next;
}

function mapPages(
  pages: readonly unknown[],
  change: (record: Record<string, unknown>) => Record<string, unknown>,
  listFields: readonly string[],
): unknown {
  const next = pages.map((page) => mapListRecords(page, change, listFields));
  return next.some((page, index) => page !== pages[index]) ? next : pages;
}

/** What the core handlers need from the page. */
export interface CoreHandlerContext {
  readonly queryClient: QueryClient;
  readonly userId: number | null;
  readonly companyId: number | null;
  /** True once access was lost: no further company events are acted on. */
  readonly redirectPending: boolean;
  readonly leaveLostCompany: (suggested: Company | null) => void;
}

/** Stores the signed-in user's role in a company and marks it stale. */
function storeOwnRole(context: CoreHandlerContext, role: RoleRecord): void {
  if (context.companyId === null) return;
  const key = roleQueryKey(context.companyId);
  context.queryClient.setQueryData(key, role);
  storeRole(role);
  void context.queryClient.invalidateQueries({ queryKey: key });
}

/** `enterprise.member.role.updated` on the company channel. */
export function onMemberRoleUpdated(context: CoreHandlerContext, payload: unknown): void {
  if (!isRecord(payload) || context.companyId === null) return;
  const { user_id: userId, role } = payload;
  if (userId === undefined || userId === null || !isRole(role)) return;
  context.queryClient.setQueriesData(
    { queryKey: ['enterprise-members', String(context.companyId)] },
    (data: unknown) =>
      mapListRecords(data, (member) =>
        isRecord(member.user) && sameId(member.user.id, userId) ? { ...member, role } : member,
      ),
  );
  if (sameId(userId, context.userId)) storeOwnRole(context, role);
}

/** `enterprise.role.updated` on the company-user channel. */
export function onCompanyRoleUpdated(context: CoreHandlerContext, payload: unknown): void {
  if (context.redirectPending || !isRecord(payload)) return;
  if (payload.is_deleted === true || payload.removed === true) {
    context.leaveLostCompany(suggestedCompanyOf(payload));
    return;
  }
  if (isRole(payload.role)) storeOwnRole(context, payload.role);
}

/** `environment.model.applied` on the company-user channel. */
export function onEnvironmentModelApplied(context: CoreHandlerContext, payload: unknown): void {
  if (!isRecord(payload)) return;
  const data = payload.data;
  if (context.companyId !== null) {
    void context.queryClient.invalidateQueries({ queryKey: foldersKey(context.companyId) });
    void context.queryClient.invalidateQueries({ queryKey: environmentsKey(context.companyId) });
  }
  const environmentId = idText(isRecord(data) ? data.environment_id : undefined);
  if (environmentId !== null) {
    void context.queryClient.invalidateQueries({
      queryKey: ['environments.members', environmentId],
    });
  }
  dispatchWindowEvent(ENVIRONMENT_MODEL_APPLIED_EVENT, data);
}

/** The description as cached: text as it is, a structure as its JSON text. */
function descriptionText(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (value === undefined || value === null) return undefined;
  return JSON.stringify(value);
}

function isNoteListKey(key: QueryKey): boolean {
  return key[0] === 'notes';
}

/** `note.created`, `note.updated` and `note.deleted` on the user channel. */
export function onNoteEvent(context: CoreHandlerContext, payload: unknown): void {
  if (!isRecord(payload)) return;
  if (sameId(payload.actor_id, context.userId)) return;
  const noteId = idText(payload.note_id);
  const content = isRecord(payload.content) ? payload.content : null;
  const { queryClient } = context;
  if (!content || noteId === null) {
    void queryClient.invalidateQueries({ predicate: (query) => isNoteListKey(query.queryKey) });
    if (noteId !== null) void queryClient.invalidateQueries({ queryKey: ['note', noteId] });
    return;
  }
  const title = typeof content.title === 'string' ? content.title : undefined;
  const description = descriptionText(content.description);
  const version = payload.version;
  const patch = (note: Record<string, unknown>): Record<string, unknown> => ({
    ...note,
    ...(title !== undefined ? { title } : {}),
    ...(description !== undefined ? { description } : {}),
    ...(version !== undefined ? { version } : {}),
  });
  queryClient.setQueriesData({ queryKey: ['note', noteId] }, (data: unknown) => {
    if (!isRecord(data)) return data;
    return isRecord(data.note) ? { ...data, note: patch(data.note) } : patch(data);
  });
  if (title === undefined) return;
  queryClient.setQueriesData(
    { predicate: (query) => isNoteListKey(query.queryKey) },
    (data: unknown) =>
      mapListRecords(data, (note) => (sameId(note.id, noteId) ? { ...note, title } : note), [
        'data',
        'notes',
        'root_notes',
      ]),
  );
}

/** The company channel's core handlers (names bound exactly: both spellings). */
export function companyCoreHandlers(context: CoreHandlerContext): EventHandlers {
  const roleUpdated = (payload: unknown) => {
    onMemberRoleUpdated(context, payload);
  };
  const modelCreated = (payload: unknown) => {
    dispatchWindowEvent(ENVIRONMENT_MODEL_CREATED_EVENT, payload);
  };
  return {
    'enterprise.member.role.updated': roleUpdated,
    '.enterprise.member.role.updated': roleUpdated,
    'environment.model.created': modelCreated,
    '.environment.model.created': modelCreated,
  };
}

/** The company-user channel's core handlers. */
export function companyUserCoreHandlers(context: CoreHandlerContext): EventHandlers {
  return {
    'enterprise.role.updated': (payload) => {
      onCompanyRoleUpdated(context, payload);
    },
    'environment.model.applied': (payload) => {
      onEnvironmentModelApplied(context, payload);
    },
  };
}

/** The user channel's core handlers. */
export function userCoreHandlers(context: CoreHandlerContext): EventHandlers {
  const note = (payload: unknown) => {
    onNoteEvent(context, payload);
  };
  return {
    'user.preference.updated': (payload) => {
      if (isRecord(payload) && isRecord(payload.data)) {
        applyRemotePreference(payload.data, context.queryClient);
      }
    },
    'note.created': note,
    'note.updated': note,
    'note.deleted': note,
  };
}
