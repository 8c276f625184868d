import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopAppBar } from './DesktopAppBar';
import { DESKTOP_PROBE_URL, DISMISSED_KEY } from './desktop-app-bar-rules';

const DAY = 24 * 60 * 60 * 1000;

function stubProbe(answers: boolean) {
  const probe = vi.fn<typeof fetch>(() =>
    answers ? Promise.resolve(new Response('ok')) : Promise.reject(new TypeError('refused')),
  );
  vi.stubGlobal('fetch', probe);
  return probe;
}

async function renderBar() {
  render(<DesktopAppBar />);
  // Let the probe's answer arrive.
  await act(async () => {
    await Promise.resolve();
  });
}

beforeEach(() => {
  window.localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the desktop-app bar', () => {
  it.each([
    {
      name: 'shows when nothing answers on the loopback port',
      answers: false,
      dismissedAgo: null,
      shown: true,
    },
    {
      name: 'stays hidden when the application answers',
      answers: true,
      dismissedAgo: null,
      shown: false,
    },
    {
      name: 'stays hidden within 30 days of a dismissal',
      answers: false,
      dismissedAgo: 29 * DAY,
      shown: false,
    },
    { name: 'comes back after 30 days', answers: false, dismissedAgo: 31 * DAY, shown: true },
  ])('$name', async ({ answers, dismissedAgo, shown }) => {
    if (dismissedAgo !== null) {
      window.localStorage.setItem(DISMISSED_KEY, String(Date.now() - dismissedAgo));
    }
    const probe = stubProbe(answers);
    await renderBar();
    expect(screen.queryByTestId('desktop-app-bar') !== null).toBe(shown);
    // A recent dismissal does not even ask the loopback port.
    expect(probe.mock.calls.map(([url]) => url)).toEqual(
      dismissedAgo !== null && dismissedAgo < 30 * DAY ? [] : [DESKTOP_PROBE_URL],
    );
  });

  it('stays hidden on a phone', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(
      'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) Mobile/15E148',
    );
    stubProbe(false);
    await renderBar();
    expect(screen.queryByTestId('desktop-app-bar')).toBeNull();
  });

  it('remembers the instant of a dismissal', async () => {
    stubProbe(false);
    await renderBar();
    const before = Date.now();
    fireEvent.click(screen.getByRole('button', { name: 'Dispensar' }));
    expect(screen.queryByTestId('desktop-app-bar')).toBeNull();
    const stored = Number(window.localStorage.getItem(DISMISSED_KEY));
    expect(stored).toBeGreaterThanOrEqual(before);
    expect(stored).toBeLessThanOrEqual(Date.now());
  });
});
