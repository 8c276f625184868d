import { vi } from 'vitest';
import type { StatusAnnouncement } from '../events/window-events';
import { AwayState } from './away-state';
import type { IdleChannel, IdleMessage } from './idle-channel';

/** An away state over a user record held here, with its calls recorded. */
export function awayStateFor(initialStatus: string) {
  const user = { status: initialStatus };
  const announced: StatusAnnouncement[] = [];
  const posted: { status: string; isAuto: boolean }[] = [];
  const idleChanges: boolean[] = [];
  const state = new AwayState({
    userStatus: () => user.status,
    announce: (announcement) => {
      announced.push(announcement);
      state.onStatusChange(announcement);
    },
    setStatus: (status, isAuto) => {
      user.status = status;
      posted.push({ status, isAuto });
    },
    onIdleChange: (idle) => {
      idleChanges.push(idle);
    },
  });
  return { user, state, announced, posted, idleChanges };
}

/** Channels of one fake browser: what one tab posts, the others receive. */
export function fakeChannelHub() {
  const handlers = new Set<(message: IdleMessage) => void>();
  const posted: IdleMessage[] = [];
  const open = (): IdleChannel => {
    let own: ((message: IdleMessage) => void) | undefined;
    return {
      post: (message) => {
        posted.push(message);
        for (const handler of handlers) if (handler !== own) handler(message);
      },
      onMessage: (handler) => {
        own = handler;
        handlers.add(handler);
      },
      close: vi.fn(() => {
        if (own) handlers.delete(own);
      }),
    };
  };
  return { open, posted };
}
