import {
  MANUAL_STATUS_CHANGE_EVENT,
  type StatusAnnouncement,
  announceStatus,
} from '../events/window-events';
import { ActivityPings } from './activity-pings';
import { AwayState } from './away-state';
import { BrowserIdleDetector } from './browser-idle-detector';
import type { Clock } from './clock';
import { DesktopIdleDetector } from './desktop-idle-detector';
import { Heartbeats } from './heartbeats';
import type { IdleChannel } from './idle-channel';
import { WATCHED_INPUT_EVENTS } from './presence-constants';
import type { Platform, PresenceService, ReportedStatus } from './presence-service';
import { statusAnnouncement } from '../session/presence-status';

export const AUTO_AWAY_EVENT = 'tovu:auto-away';

export interface PresenceSessionDeps {
  readonly clock: Clock;
  readonly service: PresenceService;
  readonly platform: Platform;
  readonly connectionId: string;
  readonly window: Window;
  readonly document: Document;
  /** The signed-in user's current status. */
  readonly userStatus: () => string | undefined;
  /** Replaces the status in the user record. */
  readonly updateUserStatus: (status: string | undefined) => void;
  /** Replaces the status and away type in the user record with what the service reported. */
  readonly adoptReportedStatus: (reported: ReportedStatus) => void;
  /** The host's idle seconds; absent in a browser. */
  readonly idleSeconds?: (() => Promise<number | undefined>) | undefined;
  readonly openChannel: () => IdleChannel | undefined;
}

function announcementFrom(event: Event): StatusAnnouncement | null {
  const detail: unknown = (event as CustomEvent<unknown>).detail;
  if (typeof detail !== 'object' || detail === null) return null;
  const { status, is_auto } = detail as Record<string, unknown>;
  if (typeof status !== 'string') return null;
  return typeof is_auto === 'boolean' ? { status, is_auto } : { status };
}

/**
 * Everything presence runs while a user is signed in: activity pings, heartbeats, the unload
 * disconnect and the idle detector. Answers the function that stops it all (at sign-out).
 */
export function startPresence(deps: PresenceSessionDeps): () => void {
  const { clock, service, window: win, document: doc } = deps;
  const cleanups: (() => void)[] = [];
  const on = (
    target: EventTarget,
    name: string,
    handler: (event: Event) => void,
    passive = false,
  ) => {
    target.addEventListener(name, handler, passive ? { passive: true } : undefined);
    cleanups.push(() => {
      target.removeEventListener(name, handler);
    });
  };

  const setStatus = (status: 'online' | 'absent', isAuto: boolean) => {
    const previous = deps.userStatus();
    deps.updateUserStatus(status);
    service.postStatus(status, isAuto).catch(() => {
      deps.updateUserStatus(previous);
    });
  };

  const state = new AwayState({
    userStatus: deps.userStatus,
    announce: announceStatus,
    setStatus,
    onIdleChange: () => {
      heartbeats.beat();
    },
  });
  // A beating page is not offline. The service announces the status a heartbeat brings back to
  // every socket but this page's, so a page that holds "offline" (after a reload, the status its
  // user had before it) takes the one the answer reports. Any other status the page holds is its
  // own doing or came with the service's events, which are newer than an answer may be.
  const leaveOffline = (reported: ReportedStatus | null) => {
    const held = deps.userStatus();
    if (!reported || reported.status === 'offline' || (held && held !== 'offline')) return;
    deps.adoptReportedStatus(reported);
    if (reported.status === 'absent') {
      announceStatus(statusAnnouncement(reported.status, reported.away_type));
    }
  };
  const heartbeats = new Heartbeats(
    clock,
    (beat) => {
      void service.postHeartbeat(deps.connectionId, deps.platform, beat).then(leaveOffline);
    },
    () => state.heartbeatState,
  );

  // Activity pings follow visibility and focus.
  const visible = () => doc.visibilityState === 'visible';
  const pings = new ActivityPings(
    clock,
    (active) => {
      service.postActivity(deps.platform, active);
    },
    visible,
  );
  on(doc, 'visibilitychange', () => {
    if (visible()) pings.start();
    else pings.stop();
  });
  on(win, 'focus', () => {
    pings.start();
  });
  on(win, 'blur', () => {
    pings.stop();
  });
  if (visible()) pings.start();

  heartbeats.start();
  on(win, 'pagehide', () => {
    service.sendDisconnect(deps.connectionId);
  });

  // Status events of this page.
  let browser: BrowserIdleDetector | undefined;
  on(win, AUTO_AWAY_EVENT, () => {
    state.onAutoAway();
  });
  on(win, MANUAL_STATUS_CHANGE_EVENT, (event) => {
    const announcement = announcementFrom(event);
    if (!announcement) return;
    state.onStatusChange(announcement);
    browser?.onLocalStatusChange(announcement);
  });

  const startBrowserDetector = () => {
    if (browser) return;
    const detector = new BrowserIdleDetector(state, {
      clock,
      channel: deps.openChannel(),
      announce: announceStatus,
    });
    browser = detector;
    const onInput = () => {
      detector.onInput();
    };
    for (const name of WATCHED_INPUT_EVENTS) on(win, name, onInput, true);
    on(doc, 'visibilitychange', () => {
      if (visible()) detector.onInput();
    });
    detector.start();
    cleanups.push(() => {
      detector.stop();
    });
  };

  if (deps.idleSeconds) {
    const desktop = new DesktopIdleDetector(state, {
      clock,
      idleSeconds: deps.idleSeconds,
      onUnavailable: startBrowserDetector,
    });
    desktop.start();
    cleanups.push(() => {
      desktop.stop();
    });
  } else {
    startBrowserDetector();
  }

  return () => {
    for (const cleanup of cleanups.splice(0).reverse()) cleanup();
    heartbeats.stop();
    pings.stop();
  };
}
