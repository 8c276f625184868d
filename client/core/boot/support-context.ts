import type { Company } from '../enterprise/enterprise-types';
import { isHostPresent } from '../host-bridge/host-presence';
import type { RoleRecord, User } from '../session/auth-types';

/** What an outside support widget may read about the person it helps. */
export interface SupportContext {
  readonly name: string | null;
  readonly email: string | null;
  readonly profile_picture: string | null;
  readonly enterprise: string | null;
  readonly role: string | null;
  readonly autenticated: boolean;
  readonly source: 'tovu';
  readonly device: 'desktop' | 'web';
}

declare global {
  interface Window {
    tovuSupportContext?: SupportContext;
  }
}

function roleText(role: unknown): string | null {
  if (typeof role === 'string' && role !== '') return role;
  if (typeof role === 'object' && role !== null) {
    const name = (role as { role_name?: unknown }).role_name;
    if (typeof name === 'string' && name !== '') return name;
  }
  return null;
}

/** The record: the company's role of the selected company, else the user's role record's name. */
export function supportContextFor(
  user: User | null,
  role: RoleRecord | null,
  company: Company | null,
  signedIn: boolean,
): SupportContext {
  return {
    name: user?.name ?? null,
    email: user?.email ?? null,
    profile_picture: user?.profile_picture ?? null,
    enterprise: typeof company?.name === 'string' ? company.name : null,
    role: roleText(company?.role) ?? roleText(role),
    autenticated: signedIn,
    source: 'tovu',
    device: isHostPresent() ? 'desktop' : 'web',
  };
}

export function publishSupportContext(context: SupportContext): void {
  window.tovuSupportContext = context;
}
