import { useState } from 'react';
import { useCompanyChannel } from '../realtime/channel-bindings';
import { statusEventOf } from '../presence/own-status-event';
import { STATUS_EVENT } from '../presence/use-own-status-events';

/**
 * The latest status the service announced for each member of the company (by user id), newer
 * than what the presence list learnt when the member joined it.
 */
export function useMemberStatuses(companyId: number | null): ReadonlyMap<string, string> {
  // Kept with the company they belong to: another company starts from nothing.
  const [announced, setAnnounced] = useState<{
    readonly companyId: number | null;
    readonly statuses: ReadonlyMap<string, string>;
  }>(() => ({ companyId, statuses: new Map() }));
  useCompanyChannel(companyId, {
    [STATUS_EVENT]: (payload) => {
      const event = statusEventOf(payload);
      if (!event) return;
      setAnnounced((current) => {
        const statuses = current.companyId === companyId ? current.statuses : new Map();
        if (statuses.get(event.userId) === event.status && current.companyId === companyId) {
          return current;
        }
        const next = new Map(statuses);
        next.set(event.userId, event.status);
        return { companyId, statuses: next };
      });
    },
  });
  return announced.companyId === companyId ? announced.statuses : NONE;
}

const NONE: ReadonlyMap<string, string> = new Map();
