import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  CHAT_NOTIFICATION_CLICKED_EVENT,
  listenNotificationClicks,
  openNotificationRoute,
} from './chat-notification-clicks';
import type { HostEvent } from './host-presence';

function recorder(focus: () => Promise<unknown>) {
  const calls: string[] = [];
  return {
    calls,
    deps: {
      focusWindow: () => {
        calls.push('focus');
        return focus();
      },
      navigate: (path: string) => calls.push(`go ${path}`),
      logError: (message: string, error: unknown) =>
        calls.push(`log ${message} ${error instanceof Error ? error.message : String(error)}`),
    },
  };
}

describe('a click on a chat notification', () => {
  it.each<[string, unknown, () => Promise<unknown>, string[]]>([
    [
      'focuses, then navigates',
      '/c/1/chat/7',
      () => Promise.resolve(null),
      ['focus', 'go /c/1/chat/7'],
    ],
    [
      'logs a refused focus and still navigates',
      '/c/1/chat/7',
      () => Promise.resolve(new Error('not granted')),
      ['focus', 'log [ChatNotif] Erro ao focar janela: not granted', 'go /c/1/chat/7'],
    ],
    [
      'logs a failing focus and still navigates',
      '/c/1',
      () => Promise.reject(new Error('gone')),
      ['focus', 'log [ChatNotif] Erro ao focar janela: gone', 'go /c/1'],
    ],
    ['ignores an empty route', '', () => Promise.resolve(null), []],
    ['ignores a route that leaves the client', '//evil.example', () => Promise.resolve(null), []],
    ['ignores a payload that is no text', { route: '/c/1' }, () => Promise.resolve(null), []],
  ])('%s', async (_name, route, focus, expected) => {
    const { calls, deps } = recorder(focus);
    await openNotificationRoute(route, deps);
    expect(calls).toEqual(expected);
  });
});

describe('listening to notification clicks', () => {
  afterEach(() => {
    delete window.__TOVU_HOST__;
  });

  it('logs a failed registration', async () => {
    window.__TOVU_HOST__ = {
      invoke: () => Promise.resolve(null),
      listen: () => Promise.reject(new Error('no events')),
      ready: () => Promise.resolve(),
    };
    const { calls, deps } = recorder(() => Promise.resolve(null));
    listenNotificationClicks(deps);
    await vi.waitFor(() => {
      expect(calls).toEqual(['log [ChatNotif] Erro ao registrar listener: no events']);
    });
  });

  it('routes events until removed', async () => {
    let handler: ((event: HostEvent) => void) | undefined;
    const remove = vi.fn();
    window.__TOVU_HOST__ = {
      invoke: () => Promise.resolve(null),
      listen: (event, h) => {
        expect(event).toBe(CHAT_NOTIFICATION_CLICKED_EVENT);
        handler = h;
        return Promise.resolve(remove);
      },
      ready: () => Promise.resolve(),
    };
    const { calls, deps } = recorder(() => Promise.resolve(null));
    const stop = listenNotificationClicks(deps);
    await Promise.resolve();
    handler?.({ event: CHAT_NOTIFICATION_CLICKED_EVENT, payload: '/c/3' });
    await vi.waitFor(() => {
      expect(calls).toEqual(['focus', 'go /c/3']);
    });
    stop();
    expect(remove).toHaveBeenCalledTimes(1);
  });
});
