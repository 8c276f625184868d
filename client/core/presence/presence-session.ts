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
  /** The signed-in user's current away type ("manual", "auto" or none). */
  readonly userAwayType: () => string | null | undefined;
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

  // Counts the status changes made in this page (its own, announced ones, other tabs' relayed
  // ones): a heartbeat's answer older than one of them is not adopted.
  let statusChanges = 0;

  const setStatus = (status: 'online' | 'absent', isAuto: boolean) => {
    statusChanges += 1;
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
  // The service announces the status a heartbeat causes to every socket but this page's, so the
  // page takes it from the answer (after a reload, "offline" until then).
  const adoptIfCurrent = (reported: ReportedStatus | null, changesAtSend: number) => {
    if (!reported || changesAtSend !== statusChanges) return;
    const awayType = deps.userAwayType() ?? null;
    if (reported.status === deps.userStatus() && reported.away_type === awayType) return;
    deps.adoptReportedStatus(reported);
    if (reported.status === 'absent') {
      announceStatus(statusAnnouncement(reported.status, reported.away_type));
    }
  };
  const heartbeats = new Heartbeats(
    clock,
    (beat) => {
      const changesAtSend = statusChanges;
      void service.postHeartbeat(deps.connectionId, deps.platform, beat).then((reported) => {
        adoptIfCurrent(reported, changesAtSend);
      });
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
    statusChanges += 1;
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
