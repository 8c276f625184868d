import { useEffect, useState } from 'react';
import {
  dispatchWindowEvent,
  PRESENCE_SNAPSHOT_EVENT,
  type PresenceMember,
} from '../events/window-events';
import { companyPresenceChannel } from './channel-names';
import {
  addPresenceMember,
  membersFromSnapshot,
  presenceMember,
  removePresenceMember,
} from './presence-list';
import { realtimeConnection } from './realtime-connection';

const SUBSCRIBED = 'pusher:subscription_succeeded';
const MEMBER_ADDED = 'pusher:member_added';
const MEMBER_REMOVED = 'pusher:member_removed';

/**
 * The company's presence list while a company is selected and someone is signed in. Changing the
 * company or signing out unbinds, leaves the channel and empties the list.
 */
export function useCompanyPresence(companyId: number | null, signedIn: boolean) {
  const [members, setMembers] = useState<readonly PresenceMember[]>([]);

  useEffect(() => {
    const realtime = realtimeConnection();
    if (!realtime || companyId === null || !signedIn) return;
    const name = companyPresenceChannel(companyId);
    const channel = realtime.subscribe(name);
    const onSubscribed = (snapshot: unknown) => {
      const list = membersFromSnapshot(snapshot);
      setMembers(list);
      dispatchWindowEvent(PRESENCE_SNAPSHOT_EVENT, { members: list });
    };
    const onAdded = (member: unknown) => {
      setMembers((list) => addPresenceMember(list, presenceMember(member)));
    };
    const onRemoved = (member: unknown) => {
      setMembers((list) => removePresenceMember(list, presenceMember(member)));
    };
    channel.bind(SUBSCRIBED, onSubscribed);
    channel.bind(MEMBER_ADDED, onAdded);
    channel.bind(MEMBER_REMOVED, onRemoved);
    return () => {
      channel.unbind(SUBSCRIBED, onSubscribed);
      channel.unbind(MEMBER_ADDED, onAdded);
      channel.unbind(MEMBER_REMOVED, onRemoved);
      realtime.unsubscribe(name);
      setMembers([]);
    };
  }, [companyId, signedIn]);

  return members;
}
