import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BrowserIdleDetector } from './browser-idle-detector';
import { systemClock } from './clock';
import { DesktopIdleDetector } from './desktop-idle-detector';
import { awayStateFor, fakeChannelHub } from './presence-test-kit';

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('DesktopIdleDetector', () => {
  it.each<[number, string]>([
    [1_799, 'online'],
    [1_800, 'absent'],
    [1_799.999, 'online'],
    [0, 'online'],
  ])('an idle answer of %s s leaves the user %s', async (seconds, status) => {
    const kit = awayStateFor('online');
    const detector = new DesktopIdleDetector(kit.state, {
      clock: systemClock,
      idleSeconds: () => Promise.resolve(seconds),
      onUnavailable: vi.fn(),
    });
    detector.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(kit.user.status).toBe(status);
    detector.stop();
  });

  it('polls every 30 s and comes back when the machine is used again', async () => {
    const kit = awayStateFor('online');
    const answers = [1_800, 1_830, 2];
    const idleSeconds = vi.fn(() => Promise.resolve(answers.shift() ?? 0));
    const detector = new DesktopIdleDetector(kit.state, {
      clock: systemClock,
      idleSeconds,
      onUnavailable: vi.fn(),
    });
    detector.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(kit.user.status).toBe('absent');
    await vi.advanceTimersByTimeAsync(29_999);
    expect(idleSeconds).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(30_001);
    expect(idleSeconds).toHaveBeenCalledTimes(3);
    expect(kit.user.status).toBe('online');
    expect(kit.posted).toEqual([
      { status: 'absent', isAuto: true },
      { status: 'online', isAuto: false },
    ]);
    detector.stop();
  });

  it('a negative answer stops polling and hands over once; a failed call is retried', async () => {
    const kit = awayStateFor('online');
    const answers: (number | undefined)[] = [undefined, -1];
    const idleSeconds = vi.fn(() => Promise.resolve(answers.shift()));
    const onUnavailable = vi.fn();
    const detector = new DesktopIdleDetector(kit.state, {
      clock: systemClock,
      idleSeconds,
      onUnavailable,
    });
    detector.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(onUnavailable).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(onUnavailable).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(idleSeconds).toHaveBeenCalledTimes(2);
    detector.start();
    expect(idleSeconds).toHaveBeenCalledTimes(2);
  });
});

function browserTab(hub: ReturnType<typeof fakeChannelHub>, status = 'online') {
  const kit = awayStateFor(status);
  const detector = new BrowserIdleDetector(kit.state, {
    clock: systemClock,
    channel: hub.open(),
    announce: (announcement) => {
      kit.announced.push(announcement);
      kit.state.onStatusChange(announcement);
      detector.onLocalStatusChange(announcement);
    },
  });
  detector.start();
  return { ...kit, detector };
}

describe('BrowserIdleDetector', () => {
  it('goes away after 1,800,000 ms without input, not before', () => {
    const tab = browserTab(fakeChannelHub());
    vi.advanceTimersByTime(1_799_999);
    expect(tab.user.status).toBe('online');
    vi.advanceTimersByTime(1);
    expect(tab.user.status).toBe('absent');
    expect(tab.announced).toEqual([{ status: 'absent', is_auto: true }]);
  });

  it('input every 3 s posts at most one activity message per 5 s', () => {
    const hub = fakeChannelHub();
    const tab = browserTab(hub);
    const postedAt: number[] = [];
    for (let second = 3; second <= 60; second += 3) {
      vi.advanceTimersByTime(3_000);
      const before = hub.posted.length;
      tab.detector.onInput();
      if (hub.posted.length > before) postedAt.push(second);
    }
    expect(postedAt.length).toBeGreaterThan(0);
    for (let i = 1; i < postedAt.length; i += 1) {
      expect((postedAt[i] ?? 0) - (postedAt[i - 1] ?? 0)).toBeGreaterThanOrEqual(5);
    }
    expect(postedAt).toEqual([6, 12, 18, 24, 30, 36, 42, 48, 54, 60]);
  });

  it('throttled input does not re-arm the idle timer', () => {
    const tab = browserTab(fakeChannelHub());
    vi.advanceTimersByTime(1_799_000);
    tab.detector.onInput(); // counted: re-arms to 1,799,000 + 1,800,000
    vi.advanceTimersByTime(1_000);
    tab.detector.onInput(); // within 5 s: ignored
    vi.advanceTimersByTime(1_799_000);
    expect(tab.user.status).toBe('absent');
  });

  it('two tabs share one idle clock: input in one keeps the other online', () => {
    const hub = fakeChannelHub();
    const first = browserTab(hub);
    const second = browserTab(hub);
    vi.advanceTimersByTime(1_000_000);
    first.detector.onInput();
    vi.advanceTimersByTime(1_000_000);
    expect(first.user.status).toBe('online');
    expect(second.user.status).toBe('online');
    vi.advanceTimersByTime(800_000);
    expect(second.user.status).toBe('absent');
  });

  it('two tabs share one manual status, relayed without echo', () => {
    const hub = fakeChannelHub();
    const first = browserTab(hub);
    const second = browserTab(hub);
    first.detector.onLocalStatusChange({ status: 'absent' });
    expect(second.state.manualAway).toBe(true);
    expect(second.announced).toEqual([{ status: 'absent' }]);
    expect(hub.posted.filter((m) => m.type === 'manual-status-change')).toHaveLength(1);
    vi.advanceTimersByTime(10_000);
    second.detector.onInput();
    expect(second.state.manualAway).toBe(true);
    expect(second.posted).toEqual([]);
  });

  it('an automatic absence relayed from another tab ends here on input', () => {
    const hub = fakeChannelHub();
    const first = browserTab(hub);
    const second = browserTab(hub, 'absent');
    first.detector.onLocalStatusChange({ status: 'absent', is_auto: true });
    expect(second.state.wasAutoAway).toBe(true);
    expect(second.state.manualAway).toBe(false);
    vi.advanceTimersByTime(6_000);
    second.detector.onInput();
    expect(second.user.status).toBe('online');
  });

  it('stops its timer and channel', () => {
    const tab = browserTab(fakeChannelHub());
    tab.detector.stop();
    vi.advanceTimersByTime(3_600_000);
    expect(tab.user.status).toBe('online');
  });
});
