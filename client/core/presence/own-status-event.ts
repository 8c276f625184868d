/** The realtime `toggle.user.status` event as the company channel carries it. */
export interface StatusEvent {
  readonly userId: string;
  readonly userName: string | null;
  readonly status: string;
  readonly isAuto: boolean;
}

function idText(value: unknown): string | null {
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  if (typeof value === 'string' && value !== '') return value;
  return null;
}

/** The event's fields, or null when the payload lacks a user or a status. */
export function statusEventOf(payload: unknown): StatusEvent | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const record = payload as Record<string, unknown>;
  const userId = idText(record.user_id);
  if (userId === null || typeof record.status !== 'string' || record.status === '') return null;
  return {
    userId,
    userName: typeof record.user_name === 'string' ? record.user_name : null,
    status: record.status,
    isAuto: record.is_auto === true,
  };
}

export interface OwnStatusEffect {
  /** The signed-in user's new status, when it changes. */
  readonly status: string | null;
  /** Whether to tell the page's detector that the service set an automatic absence. */
  readonly autoAway: boolean;
}

/**
 * What a status event about the signed-in user changes: every status but "offline" replaces the
 * user's, except "online" over a manual absence; an automatic absence is announced to the page.
 */
export function ownStatusEffect(
  event: StatusEvent,
  user: { readonly id: number | string; readonly status?: string | undefined },
  manualAway: boolean,
): OwnStatusEffect | null {
  if (event.userId !== String(user.id)) return null;
  const keep = event.status === 'offline' || (event.status === 'online' && manualAway);
  return {
    status: keep || event.status === user.status ? null : event.status,
    autoAway: event.isAuto && event.status === 'absent',
  };
}
