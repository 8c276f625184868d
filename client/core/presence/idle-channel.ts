import type { StatusAnnouncement } from '../events/window-events';
import { IDLE_CHANNEL_NAME } from './presence-constants';

export type IdleMessage =
  | { readonly type: 'activity' }
  | {
      readonly type: 'manual-status-change';
      readonly status: string;
      readonly is_auto: boolean | undefined;
    };

/** The cross-tab channel the browser detector shares its clock and manual status through. */
export interface IdleChannel {
  post(message: IdleMessage): void;
  onMessage(handler: (message: IdleMessage) => void): void;
  close(): void;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** A message from another tab, checked; anything else is null. */
export function parseIdleMessage(data: unknown): IdleMessage | null {
  if (!isRecord(data)) return null;
  if (data.type === 'activity') return { type: 'activity' };
  if (data.type === 'manual-status-change' && typeof data.status === 'string') {
    return {
      type: 'manual-status-change',
      status: data.status,
      is_auto: typeof data.is_auto === 'boolean' ? data.is_auto : undefined,
    };
  }
  return null;
}

export function announcementOf(
  message: Extract<IdleMessage, { type: 'manual-status-change' }>,
): StatusAnnouncement {
  return message.is_auto === undefined
    ? { status: message.status }
    : { status: message.status, is_auto: message.is_auto };
}

/** The platform's BroadcastChannel, or undefined where the platform lacks it. */
export function openIdleChannel(): IdleChannel | undefined {
  if (typeof BroadcastChannel === 'undefined') return undefined;
  let channel: BroadcastChannel;
  try {
    channel = new BroadcastChannel(IDLE_CHANNEL_NAME);
  } catch {
    return undefined;
  }
  return {
    post: (message) => {
      try {
        channel.postMessage(message);
      } catch {
        // A closed channel: this tab keeps its own clock.
      }
    },
    onMessage: (handler) => {
      channel.onmessage = (event: MessageEvent<unknown>) => {
        const message = parseIdleMessage(event.data);
        if (message) handler(message);
      };
    },
    close: () => {
      channel.close();
    },
  };
}
