import { useEffect, useRef } from 'react';
import { apiClient } from '../api/main-api-client';
import { buildSettings } from '../config/build-settings';
import { getIdleSeconds } from '../host-bridge/host-commands';
import { appPlatform, isHostPresent } from '../host-bridge/host-presence';
import { useAuth } from '../session/auth-context';
import { systemClock } from './clock';
import { connectionId } from './connection-id';
import { openIdleChannel } from './idle-channel';
import { createPresenceService } from './presence-service';
import { startPresence } from './presence-session';
import { useOwnStatusEvents } from './use-own-status-events';

/** Runs presence (pings, heartbeats, idle detection) while a user is signed in. */
export function usePresence(): void {
  const { user, updateUserContext } = useAuth();
  const latest = useRef({ user, updateUserContext });
  useEffect(() => {
    latest.current = { user, updateUserContext };
  });
  const signedIn = user !== null;

  useEffect(() => {
    if (!signedIn) return undefined;
    const service = createPresenceService(apiClient, buildSettings.apiBaseUrl, localStorage);
    return startPresence({
      clock: systemClock,
      service,
      platform: appPlatform(),
      connectionId: connectionId(sessionStorage),
      window,
      document,
      userStatus: () => latest.current.user?.status,
      updateUserStatus: (status) => {
        const current = latest.current.user;
        if (!current) return;
        if (status === undefined || status === current.status) return;
        latest.current.updateUserContext({ ...current, status });
      },
      adoptReportedStatus: ({ status, away_type }) => {
        const current = latest.current.user;
        if (current) latest.current.updateUserContext({ ...current, status, away_type });
      },
      idleSeconds: isHostPresent() ? getIdleSeconds : undefined,
      openChannel: openIdleChannel,
    });
  }, [signedIn]);
}

/**
 * Mount inside the session and company owners: renders nothing, keeps presence running while
 * signed in and follows the service's word on the user's status.
 */
export function PresenceOwner(): null {
  usePresence();
  useOwnStatusEvents();
  return null;
}
