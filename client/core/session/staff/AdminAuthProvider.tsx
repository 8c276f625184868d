import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import {
  ADMIN_TOKEN_EXPIRES_AT_KEY,
  ADMIN_TOKEN_KEY,
  type AdminApiClient,
} from '../../api/admin-api-client';
import { adminApiClient } from '../../api/main-admin-api-client';
import { AdminAuthContext, type AdminAuthContextValue } from './staff-auth-context';
import {
  clearStaffToken,
  hasLiveStaffToken,
  staffService,
  staffSignInFailure,
  type StaffUser,
} from './staff-session';

export interface AdminAuthProviderProps {
  readonly children: ReactNode;
  readonly client?: AdminApiClient;
}

/** The staff panel's session, independent of the user's. */
export function AdminAuthProvider({ children, client = adminApiClient }: AdminAuthProviderProps) {
  const service = useMemo(() => staffService(client), [client]);
  const [user, setUser] = useState<StaffUser | null>(null);
  const [checking, setChecking] = useState(() =>
    hasLiveStaffToken(window.localStorage, Date.now()),
  );

  useEffect(() => {
    client.setUnauthorizedHandler(() => {
      setUser(null);
    });
  }, [client]);

  useEffect(() => {
    if (!hasLiveStaffToken(window.localStorage, Date.now())) {
      // `checking` started false for this case.
      clearStaffToken(window.localStorage);
      return;
    }
    let current = true;
    service.me().then(
      (staff) => {
        if (!current) return;
        setUser(staff);
        setChecking(false);
      },
      () => {
        if (!current) return;
        clearStaffToken(window.localStorage);
        setChecking(false);
      },
    );
    return () => {
      current = false;
    };
  }, [service]);

  const login = useCallback(
    async (email: string, password: string) => {
      try {
        const answer = await service.login(email, password);
        window.localStorage.setItem(ADMIN_TOKEN_KEY, answer.token);
        if (answer.expiresAt)
          window.localStorage.setItem(ADMIN_TOKEN_EXPIRES_AT_KEY, answer.expiresAt);
        else window.localStorage.removeItem(ADMIN_TOKEN_EXPIRES_AT_KEY);
        setUser(answer.user ?? { email });
      } catch (error) {
        clearStaffToken(window.localStorage);
        // eslint-disable-next-line @typescript-eslint/only-throw-error -- a plain record for the screen
        throw staffSignInFailure(error);
      }
    },
    [service],
  );

  const logout = useCallback(async () => {
    if (window.localStorage.getItem(ADMIN_TOKEN_KEY)) {
      try {
        await service.logout();
      } catch {
        // Signing out locally is what matters.
      }
    }
    clearStaffToken(window.localStorage);
    setUser(null);
  }, [service]);

  const value = useMemo<AdminAuthContextValue>(
    () => ({ user, checking, login, logout }),
    [user, checking, login, logout],
  );
  return <AdminAuthContext value={value}>{children}</AdminAuthContext>;
}
