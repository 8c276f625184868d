import type { QueryClient, QueryKey } from '@tanstack/react-query';
import {
  dispatchWindowEvent,
  ENV_COLUMNS_UPDATED_EVENT,
  ENV_TAGS_UPDATED_EVENT,
  ENVIRONMENT_DELETED_EVENT,
  ENVIRONMENT_PERMISSION_UPDATED_EVENT,
  ENVIRONMENT_UPDATED_EVENT,
} from '../../core/events/window-events';
import { bothForms } from '../../core/realtime/event-dispatch';
import type { EventHandlers } from '../../core/realtime/realtime-types';
import { isRecord } from '../environments/environment-types';
import { listKeys } from '../items/card-cache';
import {
  environmentMembersKey,
  environmentTagsKey,
  fieldDefinitionsKey,
  pipelinesKey,
} from '../work-keys';

/** What the work area's handlers need from the page. */
export interface WorkHandlerContext {
  readonly queryClient: QueryClient;
  readonly companyId: number | null;
  readonly userId: number | null;
  /** The open environment (the one whose channel is joined). */
  readonly environmentId: number | null;
  readonly refreshEnvironment: () => void;
  /** Leaves the open environment for the company home, telling why. */
  readonly leaveEnvironment: (noticeKey: string, noticeId?: string) => void;
}

export const NO_PERMISSION_NOTICE = 'no_permission_to_access_environment';
export const DELETED_ELSEWHERE_NOTICE = 'environment_deleted_by_someone_else';
export const DELETED_ELSEWHERE_NOTICE_ID = 'environment-deleted-elsewhere';

/** A positive numeric id from a number or digits, else null. */
function idOf(value: unknown): number | null {
  const id = typeof value === 'number' || typeof value === 'string' ? Number(value) : NaN;
  return value !== '' && Number.isInteger(id) && id > 0 ? id : null;
}

function refresh(context: WorkHandlerContext, ...keys: QueryKey[]): void {
  for (const queryKey of keys) void context.queryClient.invalidateQueries({ queryKey });
}

/** The company-wide lists an environment change touches (every user's sidebar of the company). */
function companyLists(context: WorkHandlerContext): QueryKey[] {
  if (context.companyId === null) return [];
  const company = String(context.companyId);
  return [
    ['folders', company],
    ['environments', company],
    ['environmentSearch', company],
    ['environments-by-permission'],
  ];
}

const CHATS: QueryKey = ['chats'];
/** Every item's custom-field values held by open side sheets. */
const CARD_FIELD_VALUES: QueryKey = ['card-inputs'];

/** The environment an event of the environment channel concerns: its payload's, else the channel's. */
function eventEnvironment(context: WorkHandlerContext, payload: unknown): number | null {
  return (isRecord(payload) ? idOf(payload.environment_id) : null) ?? context.environmentId;
}

function isOpen(context: WorkHandlerContext, environmentId: number | null): boolean {
  return environmentId !== null && environmentId === context.environmentId;
}

/** Binds each name under both spellings, for channels that bind names exactly. */
function withBothSpellings(handlers: EventHandlers): EventHandlers {
  return Object.fromEntries(
    Object.entries(handlers).flatMap(([name, handler]) =>
      bothForms(name).map((form) => [form, handler] as const),
    ),
  );
}

/** `environment.created`, `environment.updated` and `environment.deleted` on the company channel. */
export function companyWorkHandlers(context: WorkHandlerContext): EventHandlers {
  return withBothSpellings({
    'environment.created': () => {
      refresh(context, ...companyLists(context));
    },
    'environment.updated': (payload) => {
      const environment =
        isRecord(payload) && isRecord(payload.environment) ? payload.environment : null;
      const id = idOf(environment?.id);
      refresh(context, ...companyLists(context), CHATS);
      if (id !== null) refresh(context, environmentMembersKey(id));
      if (environment) dispatchWindowEvent(ENVIRONMENT_UPDATED_EVENT, environment);
    },
    'environment.deleted': (payload) => {
      const id = isRecord(payload) ? idOf(payload.environment_id) : null;
      refresh(context, ...companyLists(context), CHATS);
      if (id !== null) dispatchWindowEvent(ENVIRONMENT_DELETED_EVENT, { id });
    },
  });
}

/** `environment.permission.updated` on the user's channel: the user's access changed somewhere. */
export function userWorkHandlers(context: WorkHandlerContext): EventHandlers {
  return {
    'environment.permission.updated': (payload) => {
      const id = isRecord(payload) ? idOf(payload.environment_id) : null;
      refresh(context, ...companyLists(context));
      if (id !== null) dispatchWindowEvent(ENVIRONMENT_PERMISSION_UPDATED_EVENT, { id });
    },
  };
}

/** The open environment's channel (item events join from the items area). */
export function environmentWorkHandlers(context: WorkHandlerContext): EventHandlers {
  const columnsChanged = (payload: unknown, key: (environmentId: number) => QueryKey) => {
    const environmentId = eventEnvironment(context, payload);
    if (environmentId === null) return;
    refresh(context, key(environmentId));
    dispatchWindowEvent(ENV_COLUMNS_UPDATED_EVENT, { environmentId });
  };
  // A field's change reaches its values too: on the boards and lists and in open details.
  const inputChanged = (payload: unknown) => {
    const environmentId = eventEnvironment(context, payload);
    if (environmentId === null) return;
    refresh(context, ...listKeys(environmentId), CARD_FIELD_VALUES);
    columnsChanged(payload, fieldDefinitionsKey);
  };
  return {
    'environment.permission.updated': (payload) => {
      if (!isRecord(payload)) return;
      const environmentId = eventEnvironment(context, payload);
      if (environmentId === null) return;
      refresh(context, environmentMembersKey(environmentId), ...companyLists(context), CHATS);
      if (!isOpen(context, environmentId)) return;
      const lostAccess =
        'role_environment' in payload &&
        payload.role_environment === null &&
        context.userId !== null &&
        idOf(payload.user_id) === context.userId;
      if (lostAccess) context.leaveEnvironment(NO_PERMISSION_NOTICE);
      else context.refreshEnvironment();
    },
    'environment.updated': (payload) => {
      const environmentId = eventEnvironment(context, payload);
      refresh(context, ...companyLists(context));
      if (environmentId !== null) refresh(context, environmentMembersKey(environmentId));
    },
    'pipeline.updated': (payload) => {
      columnsChanged(payload, pipelinesKey);
    },
    'environment.tags.updated': (payload) => {
      const environmentId = eventEnvironment(context, payload);
      if (environmentId === null) return;
      refresh(context, environmentTagsKey(environmentId));
      dispatchWindowEvent(ENV_TAGS_UPDATED_EVENT, { environmentId });
    },
    'input-card.created': inputChanged,
    'input-card.updated': inputChanged,
    'input-card.deleted': inputChanged,
    'field.visibility.updated': (payload) => {
      const environmentId = eventEnvironment(context, payload);
      refresh(context, ...companyLists(context));
      if (isOpen(context, environmentId)) context.refreshEnvironment();
      if (environmentId !== null) dispatchWindowEvent(ENV_COLUMNS_UPDATED_EVENT, { environmentId });
    },
  };
}

/** The window event of a deletion seen elsewhere: leaving it when it is the open environment. */
export function onEnvironmentDeleted(context: WorkHandlerContext, detail: unknown): void {
  const id = isRecord(detail) ? idOf(detail.id) : null;
  if (isOpen(context, id)) {
    context.leaveEnvironment(DELETED_ELSEWHERE_NOTICE, DELETED_ELSEWHERE_NOTICE_ID);
  }
}
