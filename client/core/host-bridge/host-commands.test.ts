import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  getIdleSeconds,
  openNativeUrl,
  sendChatNotification,
  setDockBadge,
  setNavEnabled,
  setTitlebarColor,
} from './host-commands';
import { listenHost } from './host-call';
import type { HostEvent, TovuHostBridge } from './host-presence';
import { isHostPresent } from './host-presence';

function installBridge(answer: (name: string) => Promise<unknown>) {
  const invoke = vi.fn((name: string) => answer(name));
  const handlers = new Map<string, (event: HostEvent) => void>();
  const unlisten = vi.fn();
  let finishListen: (() => void) | undefined;
  const bridge: TovuHostBridge = {
    invoke,
    listen: (event, handler) => {
      handlers.set(event, handler);
      return new Promise((resolve) => {
        finishListen = () => {
          resolve(unlisten);
        };
      });
    },
    ready: () => Promise.resolve(),
  };
  Object.defineProperty(window, '__TOVU_HOST__', { value: bridge, configurable: true });
  return { invoke, handlers, unlisten, finishListen: () => finishListen?.() };
}

afterEach(() => {
  Reflect.deleteProperty(window, '__TOVU_HOST__');
});

describe('host commands', () => {
  it('send the fixed command names and argument names', async () => {
    const { invoke } = installBridge(() => Promise.resolve(null));
    await setTitlebarColor({ r: 1, g: 2, b: 3, dark: true });
    await setDockBadge(null);
    await setNavEnabled(true, false);
    await openNativeUrl('spotify:track:1');
    await sendChatNotification({
      title: 't',
      body: 'b',
      route: '/c/1',
      identifier: 'i',
      threadId: 'th',
    });
    await getIdleSeconds();
    expect(invoke.mock.calls).toEqual([
      ['set_titlebar_color', { r: 1, g: 2, b: 3, dark: true }],
      ['set_dock_badge', { label: null }],
      ['set_nav_enabled', { back: true, forward: false }],
      ['open_native_url', { url: 'spotify:track:1' }],
      [
        'send_chat_notification',
        { title: 't', body: 'b', route: '/c/1', identifier: 'i', threadId: 'th' },
      ],
      ['get_idle_seconds', {}],
    ]);
  });

  it.each<[string, () => Promise<unknown>, boolean]>([
    ['open_native_url true', () => Promise.resolve(true), true],
    ['open_native_url false', () => Promise.resolve(false), false],
    ['open_native_url odd answer', () => Promise.resolve('yes'), false],
    ['open_native_url rejected', () => Promise.reject(new Error('x')), false],
  ])('%s', async (_name, answer, expected) => {
    installBridge(answer);
    await expect(openNativeUrl('x:y')).resolves.toBe(expected);
  });

  it.each<[string, () => Promise<unknown>, number | undefined]>([
    ['a number', () => Promise.resolve(12.5), 12.5],
    ['a negative number', () => Promise.resolve(-1), -1],
    ['a string', () => Promise.resolve('12'), undefined],
    ['a rejection', () => Promise.reject(new Error('unknown command')), undefined],
  ])('get_idle_seconds answering %s', async (_name, answer, expected) => {
    installBridge(answer);
    await expect(getIdleSeconds()).resolves.toBe(expected);
  });

  it('change nothing and never throw without the host', async () => {
    expect(isHostPresent()).toBe(false);
    await expect(openNativeUrl('x:y')).resolves.toBe(false);
    await expect(getIdleSeconds()).resolves.toBeUndefined();
    await expect(setDockBadge('3')).resolves.toMatchObject({ ok: false });
    await expect(setTitlebarColor({ r: 0, g: 0, b: 0, dark: false })).resolves.toBeUndefined();
  });
});

describe('listenHost', () => {
  it('delivers payloads and removes a registration that completes after its owner left', async () => {
    const bridge = installBridge(() => Promise.resolve(null));
    const handler = vi.fn();
    const stop = listenHost('titlebar-action', handler);
    bridge.handlers.get('titlebar-action')?.({ event: 'titlebar-action', payload: 'back' });
    expect(handler).toHaveBeenCalledWith('back');
    stop();
    bridge.finishListen();
    await Promise.resolve();
    await Promise.resolve();
    expect(bridge.unlisten).toHaveBeenCalledTimes(1);
    bridge.handlers.get('titlebar-action')?.({ event: 'titlebar-action', payload: 'forward' });
    expect(handler).toHaveBeenCalledTimes(1);
  });
});
