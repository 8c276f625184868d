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

export function supportContextFor(
  user: User | null,
  role: RoleRecord | null,
  enterpriseName: string | null,
  signedIn: boolean,
): SupportContext {
  return {
    name: user?.name ?? null,
    email: user?.email ?? null,
    profile_picture: user?.profile_picture ?? null,
    enterprise: enterpriseName,
    role: (typeof role === 'string' ? role : role?.role_name) ?? null,
    autenticated: signedIn,
    source: 'tovu',
    device: isHostPresent() ? 'desktop' : 'web',
  };
}

export function publishSupportContext(context: SupportContext): void {
  window.tovuSupportContext = context;
}
