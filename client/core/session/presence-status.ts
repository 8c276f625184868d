import type { StatusAnnouncement } from '../events/window-events';
import type { User } from './auth-types';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** What to announce for a status: absences say whether they were automatic. */
export function statusAnnouncement(status: string, awayType: string | null): StatusAnnouncement {
  if (status === 'absent') return { status, is_auto: awayType !== 'manual' };
  return { status };
}

export interface PresenceChange {
  readonly status: string;
  readonly away_type: string | null;
}

/**
 * The signed-in user's new status from a presence snapshot, when the snapshot lists the user with
 * a status that differs from the stored one (ids compared as numbers); null otherwise. Being in
 * the snapshot means being connected: an "offline" there was recorded before this page's first
 * heartbeat and is never taken.
 */
export function presenceChangeFor(user: User, members: unknown): PresenceChange | null {
  if (!Array.isArray(members)) return null;
  const member: unknown = members.find(
    (entry: unknown) => isRecord(entry) && Number(entry.id ?? entry.user_id) === user.id,
  );
  if (!isRecord(member) || typeof member.status !== 'string' || member.status === '') return null;
  if (member.status === 'offline') return null;
  const awayType = typeof member.away_type === 'string' ? member.away_type : null;
  if (member.status === user.status && awayType === (user.away_type ?? null)) return null;
  return { status: member.status, away_type: awayType };
}
