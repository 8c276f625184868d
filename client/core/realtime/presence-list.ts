import type { PresenceMember } from '../events/window-events';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A member record from the protocol's member (`id` and `info`): the id plus the info's fields. */
export function presenceMember(member: unknown): PresenceMember | null {
  if (!isRecord(member)) return null;
  const id = member.id;
  if ((typeof id !== 'string' && typeof id !== 'number') || String(id) === '') return null;
  const info = isRecord(member.info) ? member.info : {};
  return { ...info, id: String(id) };
}

/** The list of a subscription's member table (`members` keyed by id, as the protocol keeps it). */
export function membersFromSnapshot(members: unknown): PresenceMember[] {
  const table = isRecord(members) && isRecord(members.members) ? members.members : {};
  return Object.entries(table)
    .map(([id, info]) => presenceMember({ id, info }))
    .filter((member): member is PresenceMember => member !== null);
}

/** Adds a member unless its id is already listed. */
export function addPresenceMember(
  list: readonly PresenceMember[],
  member: PresenceMember | null,
): readonly PresenceMember[] {
  if (!member || list.some((entry) => entry.id === member.id)) return list;
  return [...list, member];
}

/** Drops a member by id. */
export function removePresenceMember(
  list: readonly PresenceMember[],
  member: PresenceMember | null,
): readonly PresenceMember[] {
  if (!member) return list;
  const next = list.filter((entry) => entry.id !== member.id);
  return next.length === list.length ? list : next;
}
