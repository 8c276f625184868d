import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { apiClient } from '../api/main-api-client';
import { announceStatus } from '../events/window-events';
import { useAuth } from '../session/auth-context';
import { switchAwayMode } from './away-mode';

function masterEnabledOf(body: unknown): boolean {
  const data = (body as { data?: { notifications?: { master_enabled?: unknown } } } | null)?.data;
  return data?.notifications?.master_enabled !== false;
}

/** The user menu's away switch (`away_mode`): its state, whether a call is pending, and the toggle. */
export function useAwayMode(): {
  away: boolean;
  pending: boolean;
  setAway: (away: boolean) => void;
} {
  const { t } = useTranslation();
  const { user, updateUserContext } = useAuth();
  const userRef = useRef(user);
  useEffect(() => {
    userRef.current = user;
  });
  const [shown, setShown] = useState<boolean | null>(null);
  const [pending, setPending] = useState(false);
  const pendingRef = useRef(false);
  const away = shown ?? user?.status === 'absent';

  const setAway = useCallback(
    (next: boolean) => {
      if (pendingRef.current) return;
      pendingRef.current = true;
      setPending(true);
      void switchAwayMode(next, {
        announce: announceStatus,
        postStatus: async (status, is_auto) => {
          await apiClient.post('/users/status', { status, is_auto });
          const current = userRef.current;
          if (current) updateUserContext({ ...current, status });
        },
        readMasterEnabled: async () =>
          masterEnabledOf((await apiClient.get('/user-preferences')).data),
        writeMasterEnabled: async (master_enabled) => {
          await apiClient.post('/user-preferences', { notifications: { master_enabled } });
        },
        show: setShown,
        toastSuccess: (key) => toast.success(t(key)),
        toastError: (key) => toast.error(t(key, { defaultValue: 'Erro ao atualizar status' })),
        logError: (message, error) => {
          console.error(message, error);
        },
      }).finally(() => {
        pendingRef.current = false;
        setPending(false);
        setShown(null);
      });
    },
    [t, updateUserContext],
  );
  return { away, pending, setAway };
}
