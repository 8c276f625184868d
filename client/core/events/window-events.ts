import { useEffect, useRef } from 'react';

/**
 * Window events by which screens and owners of different areas tell each other of changes. Each
 * event's detail has one type, so that senders and listeners cannot disagree; areas that add
 * events (the item events of the work area) add them to the map below.
 */
export const MANUAL_STATUS_CHANGE_EVENT = 'tovu:manual-status-change';
export const AUTO_AWAY_EVENT = 'tovu:auto-away';
export const PRESENCE_SNAPSHOT_EVENT = 'tovu:presence-snapshot';
export const CLEAR_ENVIRONMENT_EVENT = 'tovu:clear-environment';
export const ENVIRONMENT_UPDATED_EVENT = 'tovu:environment-updated';
export const ENVIRONMENT_DELETED_EVENT = 'tovu:environment-deleted';
export const ENVIRONMENT_PERMISSION_UPDATED_EVENT = 'tovu:environment-permission-updated';
export const ENVIRONMENT_MODEL_CREATED_EVENT = 'tovu:environment-model-created';
export const ENVIRONMENT_MODEL_APPLIED_EVENT = 'tovu:environment-model-applied';
export const TEMPLATE_ENVIRONMENT_PENDING_EVENT = 'tovu:template-environment-pending';
export const TEMPLATE_ENVIRONMENT_DONE_EVENT = 'tovu:template-environment-done';
export const TEMPLATE_ENVIRONMENT_ERROR_EVENT = 'tovu:template-environment-error';
export const ENV_COLUMNS_UPDATED_EVENT = 'tovu:env-columns-updated';
export const ENV_TAGS_UPDATED_EVENT = 'tovu:env-tags-updated';
export const EXIT_ONBOARDING_EVENT = 'tovu:exit-onboarding';
export const FAVORITE_CHANGED_EVENT = 'tovu:favorite-changed';
/** Item events keep their plain names: the board and list screens listen to them. */
export const CARD_UPDATED_EVENT = 'card-updated';
export const CARD_DELETED_EVENT = 'card-deleted';
export const CARD_DELETED_FAILED_EVENT = 'card-deleted-failed';
export const CARD_CREATED_REMOTE_EVENT = 'card-created-remote';
export const CARD_MOVED_REMOTE_EVENT = 'card-moved-remote';
export const CARD_MOVED_ENVIRONMENT_EVENT = 'card-moved-environment';
export const CARDS_BATCH_UPDATED_EVENT = 'cards-batch-updated';

export interface StatusAnnouncement {
  readonly status: string;
  readonly is_auto?: boolean;
}

/** A member of the company's presence list: the protocol's id plus the fields of its info. */
export interface PresenceMember {
  readonly id: string;
  readonly name?: string;
  readonly status?: string;
  readonly away_type?: string | null;
  readonly [field: string]: unknown;
}

/** An item as the item events carry it (the work area's record). */
export type CardEventItem = { readonly id: number } | null;

export interface CardUpdatedDetail {
  readonly card_id: number;
  readonly [field: string]: unknown;
}

export interface CardMovedRemoteDetail {
  readonly card_id: number;
  readonly old_pipeline_id: number | null;
  readonly new_pipeline_id: number;
  /** Index in the target section; null for its end. */
  readonly position: number | null;
  readonly card: CardEventItem;
}

export interface TemplatePendingDetail {
  readonly name: string;
  readonly templateId: string | number;
}

/** The detail each window event carries. */
export interface TovuWindowEvents {
  [MANUAL_STATUS_CHANGE_EVENT]: StatusAnnouncement;
  [AUTO_AWAY_EVENT]: undefined;
  [PRESENCE_SNAPSHOT_EVENT]: { readonly members: readonly PresenceMember[] };
  [CLEAR_ENVIRONMENT_EVENT]: undefined;
  [ENVIRONMENT_UPDATED_EVENT]: Record<string, unknown>;
  [ENVIRONMENT_DELETED_EVENT]: { readonly id: unknown };
  [ENVIRONMENT_PERMISSION_UPDATED_EVENT]: { readonly id: unknown };
  [ENVIRONMENT_MODEL_CREATED_EVENT]: unknown;
  [ENVIRONMENT_MODEL_APPLIED_EVENT]: unknown;
  [TEMPLATE_ENVIRONMENT_PENDING_EVENT]: TemplatePendingDetail;
  [TEMPLATE_ENVIRONMENT_DONE_EVENT]: unknown;
  [TEMPLATE_ENVIRONMENT_ERROR_EVENT]: undefined;
  [ENV_COLUMNS_UPDATED_EVENT]: unknown;
  [ENV_TAGS_UPDATED_EVENT]: unknown;
  [EXIT_ONBOARDING_EVENT]: undefined;
  [FAVORITE_CHANGED_EVENT]: { readonly environmentId: number; readonly favorite: boolean };
  [CARD_UPDATED_EVENT]: CardUpdatedDetail;
  [CARD_DELETED_EVENT]: { readonly card_id: number; readonly pipeline_id: number | null };
  [CARD_DELETED_FAILED_EVENT]: {
    readonly card: CardEventItem;
    readonly pipeline_id: number | null;
  };
  [CARD_CREATED_REMOTE_EVENT]: {
    readonly pipeline_id: number;
    /** 0 for the top; null for the end. */
    readonly position: number | null;
    readonly card: CardEventItem;
  };
  [CARD_MOVED_REMOTE_EVENT]: CardMovedRemoteDetail;
  [CARD_MOVED_ENVIRONMENT_EVENT]: {
    readonly cardId: number;
    readonly fromPipelineId: number | null;
    readonly toPipelineId: number;
  };
  /** Passed on as the service sent it. */
  [CARDS_BATCH_UPDATED_EVENT]: unknown;
}

export type TovuWindowEventName = keyof TovuWindowEvents;

/** Sends a window event on the page's window. */
export function dispatchWindowEvent<Name extends TovuWindowEventName>(
  name: Name,
  ...detail: TovuWindowEvents[Name] extends undefined ? [] : [TovuWindowEvents[Name]]
): void {
  window.dispatchEvent(new CustomEvent(name, { detail: detail[0] }));
}

/** Listens to a window event; returns the stop. */
export function listenWindowEvent<Name extends TovuWindowEventName>(
  name: Name,
  listener: (detail: TovuWindowEvents[Name]) => void,
): () => void {
  const handle = (event: Event) => {
    listener((event as CustomEvent<TovuWindowEvents[Name]>).detail);
  };
  window.addEventListener(name, handle);
  return () => {
    window.removeEventListener(name, handle);
  };
}

/** Listens while the component lives, always calling the latest listener. */
export function useWindowEvent<Name extends TovuWindowEventName>(
  name: Name,
  listener: (detail: TovuWindowEvents[Name]) => void,
): void {
  const latest = useRef(listener);
  useEffect(() => {
    latest.current = listener;
  });
  useEffect(
    () =>
      listenWindowEvent(name, (detail) => {
        latest.current(detail);
      }),
    [name],
  );
}

export function announceStatus(announcement: StatusAnnouncement): void {
  dispatchWindowEvent(MANUAL_STATUS_CHANGE_EVENT, announcement);
}
