import { useEffect, useRef } from 'react';
import { useEnterpriseContext } from '../enterprise/enterprise-context';
import {
  AUTO_AWAY_EVENT,
  dispatchWindowEvent,
  MANUAL_STATUS_CHANGE_EVENT,
  useWindowEvent,
} from '../events/window-events';
import { useCompanyChannel } from '../realtime/channel-bindings';
import { useAuth } from '../session/auth-context';
import { ownStatusEffect, statusEventOf } from './own-status-event';

export const STATUS_EVENT = 'toggle.user.status';

/**
 * The service's word on the signed-in user's status (`toggle.user.status` on the company
 * channel): it updates the user record and tells the detector of automatic absences.
 */
export function useOwnStatusEvents(): void {
  const { user, updateUserContext } = useAuth();
  const { enterprise } = useEnterpriseContext();
  const latest = useRef({ user, updateUserContext });
  useEffect(() => {
    latest.current = { user, updateUserContext };
  });
  const manualAway = useRef(user?.status === 'absent' && user.away_type === 'manual');

  useWindowEvent(MANUAL_STATUS_CHANGE_EVENT, (detail) => {
    if (detail.is_auto !== true) manualAway.current = detail.status === 'absent';
  });

  useCompanyChannel(user ? (enterprise?.id ?? null) : null, {
    [STATUS_EVENT]: (payload) => {
      const current = latest.current.user;
      const event = statusEventOf(payload);
      if (!current || !event) return;
      const effect = ownStatusEffect(event, current, manualAway.current);
      if (!effect) return;
      if (effect.status !== null) {
        latest.current.updateUserContext({
          ...current,
          status: effect.status,
          away_type: effect.status === 'absent' ? (event.isAuto ? 'auto' : 'manual') : null,
        });
      }
      if (effect.autoAway) dispatchWindowEvent(AUTO_AWAY_EVENT);
    },
  });
}
