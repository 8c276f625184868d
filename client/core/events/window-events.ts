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
