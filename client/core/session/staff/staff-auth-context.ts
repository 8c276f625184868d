import { createContext, useContext } from 'react';
import type { StaffUser } from './staff-session';

export interface AdminAuthContextValue {
  readonly user: StaffUser | null;
  /** True while the stored staff token is being checked at start. */
  readonly checking: boolean;
  /** Throws a StaffSignInFailure when the service refuses. */
  readonly login: (email: string, password: string) => Promise<void>;
  readonly logout: () => Promise<void>;
}

export const AdminAuthContext = createContext<AdminAuthContextValue | null>(null);

export function useAdminAuth(): AdminAuthContextValue {
  const value = useContext(AdminAuthContext);
  if (!value) throw new Error('useAdminAuth must be used within an AdminAuthProvider');
  return value;
}
