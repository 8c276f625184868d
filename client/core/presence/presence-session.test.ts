import { afterEach, describe, expect, it, vi } from 'vitest';
import { MANUAL_STATUS_CHANGE_EVENT, type StatusAnnouncement } from '../events/window-events';
import { systemClock } from './clock';
import type { PresenceService, ReportedStatus } from './presence-service';
import { startPresence } from './presence-session';

interface Held {
  status?: string | undefined;
  away_type?: string | null | undefined;
}

/** A running presence session whose heartbeats wait for the test to answer them. */
function startWith(held: Held) {
  const user: Held = { ...held };
  const pending: ((reported: ReportedStatus | null) => void)[] = [];
  const announced: StatusAnnouncement[] = [];
  const record = (event: Event) => {
    announced.push((event as CustomEvent<StatusAnnouncement>).detail);
  };
  window.addEventListener(MANUAL_STATUS_CHANGE_EVENT, record);
  const service: PresenceService = {
    postActivity: vi.fn(),
    postHeartbeat: vi.fn(
      () =>
        new Promise<ReportedStatus | null>((resolve) => {
          pending.push(resolve);
        }),
    ),
    postStatus: vi.fn(() => Promise.resolve()),
    sendDisconnect: vi.fn(),
  };
  const stopPresence = startPresence({
    clock: systemClock,
    service,
    platform: 'web',
    connectionId: 'tab-1',
    window,
    document,
    userStatus: () => user.status,
    updateUserStatus: (status) => {
      user.status = status;
    },
    adoptReportedStatus: ({ status, away_type }) => {
      user.status = status;
      user.away_type = away_type;
    },
    openChannel: () => undefined,
  });
  const answerFirstHeartbeat = async (reported: ReportedStatus | null) => {
    expect(pending).toHaveLength(1);
    pending[0]?.(reported);
    // Let the answer's continuation run.
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  const stop = () => {
    stopPresence();
    window.removeEventListener(MANUAL_STATUS_CHANGE_EVENT, record);
  };
  return { user, announced, answerFirstHeartbeat, stop };
}

let stop: (() => void) | undefined;
afterEach(() => {
  stop?.();
  stop = undefined;
});

describe('the status a heartbeat answers', () => {
  it.each([
    {
      name: 'brings a page that holds "offline" online (a reload of the only tab)',
      held: { status: 'offline', away_type: null },
      reported: { status: 'online', away_type: null },
      after: { status: 'online', away_type: null },
      announced: [],
    },
    {
      name: 'gives a page without a status the one it reports, absences announced',
      held: {},
      reported: { status: 'absent', away_type: 'manual' },
      after: { status: 'absent', away_type: 'manual' },
      announced: [{ status: 'absent', is_auto: false }],
    },
    {
      name: 'never replaces a status the page holds: its own changes may not have landed yet',
      held: { status: 'online', away_type: null },
      reported: { status: 'absent', away_type: 'auto' },
      after: { status: 'online', away_type: null },
      announced: [],
    },
    {
      name: 'never makes a page offline',
      held: {},
      reported: { status: 'offline', away_type: null },
      after: {},
      announced: [],
    },
    {
      name: 'changes nothing when the heartbeat failed',
      held: { status: 'offline', away_type: null },
      reported: null,
      after: { status: 'offline', away_type: null },
      announced: [],
    },
  ])('$name', async ({ held, reported, after, announced }) => {
    const session = startWith(held);
    stop = session.stop;
    await session.answerFirstHeartbeat(reported);
    expect(session.user).toEqual(after);
    expect(session.announced).toEqual(announced);
  });
});
