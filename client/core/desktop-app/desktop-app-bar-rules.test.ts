import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  DESKTOP_PROBE_URL,
  desktopAppAnswers,
  dismissedRecently,
  isPhoneOrTablet,
} from './desktop-app-bar-rules';
import { resolveDesktopDownloadUrl } from './desktop-download-url';

const DAY = 24 * 60 * 60 * 1000;
const NOW = Date.UTC(2026, 5, 1);

describe('a dismissal of the desktop-app bar', () => {
  it.each([
    ['never dismissed', null, false],
    ['dismissed a minute ago', String(NOW - 60_000), true],
    ['dismissed 29 days ago', String(NOW - 29 * DAY), true],
    ['dismissed exactly 30 days ago', String(NOW - 30 * DAY), false],
    ['dismissed 31 days ago', String(NOW - 31 * DAY), false],
    ['stored as a date text 2 days ago', new Date(NOW - 2 * DAY).toISOString(), true],
    ['unreadable', 'yesterday-ish', false],
  ])('%s: hidden %s', (_name, stored, hidden) => {
    expect(dismissedRecently(stored, NOW)).toBe(hidden);
  });
});

describe('phones and tablets', () => {
  const desktopChrome =
    'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0 Safari/537.36';
  it.each([
    [{ userAgent: desktopChrome, platform: 'Linux x86_64', maxTouchPoints: 0 }, false],
    [
      {
        userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)',
        platform: 'MacIntel',
        maxTouchPoints: 0,
      },
      false,
    ],
    [
      {
        userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)',
        platform: 'MacIntel',
        maxTouchPoints: 5,
      },
      true,
    ],
    [{ userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) Mobile/15E148' }, true],
    [
      { userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) Chrome/140.0 Mobile Safari/537.36' },
      true,
    ],
    [{ userAgent: 'Mozilla/5.0 (Linux; Android 13; SM-X700) Chrome/140.0 Safari/537.36' }, true],
  ])('%j: %s', (device, handheld) => {
    expect(isPhoneOrTablet(device)).toBe(handheld);
  });
});

describe('the probe of a running desktop application', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('counts any answer of the loopback port', async () => {
    const fetchImpl = vi.fn<typeof fetch>(() =>
      Promise.resolve(new Response(null, { status: 200 })),
    );
    await expect(desktopAppAnswers(fetchImpl)).resolves.toBe(true);
    expect(fetchImpl).toHaveBeenCalledWith(
      DESKTOP_PROBE_URL,
      expect.objectContaining({ mode: 'no-cors' }),
    );
    expect(DESKTOP_PROBE_URL).toBe('http://127.0.0.1:49200/ping');
  });

  it('counts a refused connection as no application', async () => {
    const fetchImpl = vi.fn<typeof fetch>(() => Promise.reject(new TypeError('Failed to fetch')));
    await expect(desktopAppAnswers(fetchImpl)).resolves.toBe(false);
  });

  it('gives up after 300 ms', async () => {
    vi.useFakeTimers();
    let signal: AbortSignal | undefined;
    const fetchImpl = vi.fn<typeof fetch>(
      (_url, init) =>
        new Promise((_resolve, reject) => {
          signal = init?.signal ?? undefined;
          signal?.addEventListener('abort', () => {
            reject(new DOMException('aborted', 'AbortError'));
          });
        }),
    );
    const answer = desktopAppAnswers(fetchImpl);
    await vi.advanceTimersByTimeAsync(299);
    expect(signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(signal?.aborted).toBe(true);
    await expect(answer).resolves.toBe(false);
  });
});

describe('the download page setting', () => {
  it.each([
    ['https://downloads.example/tovu', 'https://downloads.example/tovu'],
    [undefined, 'https://app.example/download'],
    ['  ', 'https://app.example/download'],
    ['javascript:alert(1)', 'https://app.example/download'],
    ['not an address', 'https://app.example/download'],
  ])('%s gives %s', (setting, url) => {
    expect(resolveDesktopDownloadUrl(setting, 'https://app.example')).toBe(url);
  });
});
