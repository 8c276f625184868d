import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  announceStatus,
  MANUAL_STATUS_CHANGE_EVENT,
  type StatusAnnouncement,
} from '../events/window-events';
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
    userAwayType: () => user.away_type,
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
      name: 'brings a page that was shown offline online (a reload of the only tab)',
      held: { status: 'offline', away_type: null },
      reported: { status: 'online', away_type: null },
      after: { status: 'online', away_type: null },
      announced: [],
    },
    {
      name: 'replaces a stale status the page started with',
      held: { status: 'absent', away_type: 'auto' },
      reported: { status: 'online', away_type: null },
      after: { status: 'online', away_type: null },
      announced: [],
    },
    {
      name: 'tells the page of a manual absence it did not know',
      held: {},
      reported: { status: 'absent', away_type: 'manual' },
      after: { status: 'absent', away_type: 'manual' },
      announced: [{ status: 'absent', is_auto: false }],
    },
    {
      name: 'changes nothing when it agrees',
      held: { status: 'online', away_type: null },
      reported: { status: 'online', away_type: null },
      after: { status: 'online', away_type: null },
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

  it('is dropped when the status changed in the page while it was on its way', async () => {
    const session = startWith({ status: 'online', away_type: null });
    stop = session.stop;
    // The away switch, while the heartbeat is out.
    session.user.status = 'absent';
    session.user.away_type = 'manual';
    announceStatus({ status: 'absent' });
    await session.answerFirstHeartbeat({ status: 'online', away_type: null });
    expect(session.user).toEqual({ status: 'absent', away_type: 'manual' });
  });
});
