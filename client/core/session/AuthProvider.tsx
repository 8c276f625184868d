import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { apiClient } from '../api/main-api-client';
import { isServiceError, toServiceError } from '../api/service-error';
import { clearPersistedCache } from '../cache/cache-persister';
import { announceStatus, PRESENCE_SNAPSHOT_EVENT } from '../events/window-events';
import { currentLanguage } from '../localisation/i18n';
import { requestLanguageCode } from '../localisation/language';
import { applyServicePreferences } from '../preferences/service-preferences';
import { AuthContext, type AuthContextValue } from './auth-context';
import { authService } from './auth-service';
import {
  clearBrowserStorage,
  readStoredPermissions,
  readStoredRole,
  readStoredToken,
  readStoredUser,
  storeSession,
  storeUser,
} from './auth-storage';
import type { Credentials, RoleRecord, SignInResult, User } from './auth-types';
import { presenceChangeFor, statusAnnouncement } from './presence-status';

interface SessionState {
  readonly user: User | null;
  readonly token: string | null;
  readonly role: RoleRecord | null;
  readonly permissions: readonly unknown[];
  readonly isAuthenticated: boolean;
  /** The session ended in this page (sign-out or an expired session), not before it loaded. */
  readonly signedOutHere: boolean;
}

const SIGNED_OUT: SessionState = {
  user: null,
  token: null,
  role: null,
  permissions: [],
  isAuthenticated: false,
  signedOutHere: true,
};

function storedSession(): SessionState {
  const user = readStoredUser();
  const token = readStoredToken();
  return {
    user,
    token,
    role: readStoredRole(),
    permissions: readStoredPermissions(),
    isAuthenticated: user !== null && token !== null,
    signedOutHere: false,
  };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

export type AuthService = Pick<typeof authService, 'signIn' | 'exchangeCode' | 'currentUser'>;

export interface AuthProviderProps {
  readonly children: ReactNode;
  /** Replaced in tests; the service by default. */
  readonly service?: AuthService;
}

/** Owns who is signed in: the user, the token, the role and permissions. */
export function AuthProvider({ children, service = authService }: AuthProviderProps) {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [session, setSession] = useState<SessionState>(storedSession);
  const sessionRef = useRef(session);
  const refreshing = useRef<Promise<User | null> | null>(null);

  useEffect(() => {
    sessionRef.current = session;
  }, [session]);

  const logoutContext = useCallback(() => {
    sessionRef.current = SIGNED_OUT;
    setSession(SIGNED_OUT);
    announceStatus({ status: 'online' });
    void navigate('/login', { replace: true });
    // Next turn: the screens that read storage have left by then.
    setTimeout(() => {
      clearBrowserStorage();
      queryClient.clear();
      void clearPersistedCache();
    }, 0);
  }, [navigate, queryClient]);

  const applyAuthSession = useCallback((result: SignInResult) => {
    const next: SessionState = {
      user: result.user,
      token: result.token,
      role: result.role ?? null,
      permissions: result.permissions ?? [],
      isAuthenticated: true,
      signedOutHere: false,
    };
    sessionRef.current = next;
    setSession(next);
    storeSession({
      user: next.user as User,
      token: result.token,
      role: next.role,
      permissions: next.permissions,
    });
    applyServicePreferences(result.preferences);
  }, []);

  const updateUserContext = useCallback((user: User) => {
    storeUser(user);
    setSession((previous) => {
      const next = { ...previous, user };
      sessionRef.current = next;
      return next;
    });
  }, []);

  const loginUser = useCallback(
    async ({ email, password, invite }: Credentials) => {
      let result: SignInResult;
      try {
        result = await service.signIn({
          email,
          password,
          lang: requestLanguageCode(currentLanguage()),
          ...(invite ? { invite } : {}),
        });
      } catch (failure) {
        const body = isServiceError(failure) ? failure.body : undefined;
        // The screen opens the recovery dialog with what the body says.
        // eslint-disable-next-line @typescript-eslint/only-throw-error -- the answer's body, as received
        if (isRecord(body) && body.can_recover === true) throw body;
        return false;
      }
      applyAuthSession(result);
      const invited = result.invited_enterprise?.uuid;
      if (result.invite_accepted === true && invited) void navigate(`/c/${invited}/`);
      return true;
    },
    [service, applyAuthSession, navigate],
  );

  const loginUserWithToken = useCallback(
    async (code: string) => {
      applyAuthSession(await service.exchangeCode(code));
    },
    [service, applyAuthSession],
  );

  const refreshCurrentUser = useCallback((): Promise<User | null> => {
    if (refreshing.current) return refreshing.current;
    const run = (async () => {
      try {
        const answer = await service.currentUser();
        const presence = answer.presence;
        const status = typeof presence?.status === 'string' ? presence.status : answer.user.status;
        const awayType =
          typeof presence?.away_type === 'string'
            ? presence.away_type
            : (answer.user.away_type ?? null);
        const user: User = {
          ...answer.user,
          ...(status !== undefined ? { status } : {}),
          away_type: awayType,
        };
        if (status === 'absent') announceStatus(statusAnnouncement(status, awayType));
        storeUser(user);
        setSession((previous) => {
          const next = { ...previous, user, isAuthenticated: true };
          sessionRef.current = next;
          return next;
        });
        applyServicePreferences(isRecord(answer.preferences) ? answer.preferences : null);
        return user;
      } catch (failure) {
        const { status } = toServiceError(failure);
        if (status === 401 || status === 403) {
          logoutContext();
          return null;
        }
        // Offline or a failing service: the stored session carries on.
        return sessionRef.current.user;
      } finally {
        refreshing.current = null;
      }
    })();
    refreshing.current = run;
    return run;
  }, [service, logoutContext]);

  // The main client signs out through this owner on an expired session.
  useEffect(() => {
    apiClient.setLogoutHandler(logoutContext);
  }, [logoutContext]);

  // Restore once at start when a session is stored.
  const restored = useRef(false);
  useEffect(() => {
    if (restored.current) return;
    restored.current = true;
    if (sessionRef.current.isAuthenticated) void refreshCurrentUser();
  }, [refreshCurrentUser]);

  // Presence snapshots of the company may carry a status set elsewhere.
  useEffect(() => {
    const onSnapshot = (event: Event) => {
      const user = sessionRef.current.user;
      if (!user) return;
      const detail: unknown = (event as CustomEvent<unknown>).detail;
      const change = presenceChangeFor(user, isRecord(detail) ? detail.members : undefined);
      if (!change) return;
      updateUserContext({ ...user, status: change.status, away_type: change.away_type });
      announceStatus(statusAnnouncement(change.status, change.away_type));
    };
    window.addEventListener(PRESENCE_SNAPSHOT_EVENT, onSnapshot);
    return () => {
      window.removeEventListener(PRESENCE_SNAPSHOT_EVENT, onSnapshot);
    };
  }, [updateUserContext]);

  const value = useMemo<AuthContextValue>(
    () => ({
      ...session,
      loginUser,
      loginUserWithToken,
      applyAuthSession,
      logoutContext,
      updateUserContext,
      refreshCurrentUser,
    }),
    [
      session,
      loginUser,
      loginUserWithToken,
      applyAuthSession,
      logoutContext,
      updateUserContext,
      refreshCurrentUser,
    ],
  );

  return <AuthContext value={value}>{children}</AuthContext>;
}
