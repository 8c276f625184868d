/** The environment role ladder, highest first. */
export const ENVIRONMENT_ROLES = ['owner', 'complete_access', 'edit', 'comment', 'view'] as const;
export type EnvironmentRole = (typeof ENVIRONMENT_ROLES)[number];

const RANKS: Readonly<Record<EnvironmentRole, number>> = {
  owner: 4,
  complete_access: 3,
  edit: 2,
  comment: 1,
  view: 0,
};

const warned = new Set<string>();

/**
 * A role value trimmed and lower-cased; anything else ranks as "view", and each distinct unknown
 * value is logged once per run.
 */
export function parseRole(value: unknown): EnvironmentRole {
  const text = typeof value === 'string' ? value.trim().toLowerCase() : '';
  const known = ENVIRONMENT_ROLES.find((role) => role === text);
  if (known) return known;
  const shown = typeof value === 'string' ? value : String(value);
  if (!warned.has(shown)) {
    warned.add(shown);
    console.warn(
      `Unknown environment role "${shown}" ranks as view; expected one of ${ENVIRONMENT_ROLES.join(', ')}`,
    );
  }
  return 'view';
}

export function roleRank(value: unknown): number {
  return RANKS[parseRole(value)];
}

/** At least the given role. */
export function hasRole(value: unknown, needed: EnvironmentRole): boolean {
  return roleRank(value) >= RANKS[needed];
}

/** Managing the environment: members, visibility, deleting, copying its link. */
export function canManage(value: unknown): boolean {
  return hasRole(value, 'owner');
}

export function isExactly(value: unknown, role: EnvironmentRole): boolean {
  return parseRole(value) === role;
}

/** Forgets the warned values; for tests. */
export function resetRoleWarnings(): void {
  warned.clear();
}
