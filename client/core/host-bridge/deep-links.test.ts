import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { firstLinkPath, loadLaunchLink, openRunningLink } from './deep-links';
import type { TovuHostBridge } from './host-presence';
import { takeLaunchLink } from './launch-link';

function installBridge(invoke: TovuHostBridge['invoke']) {
  window.__TOVU_HOST__ = {
    invoke,
    listen: () => Promise.resolve(() => undefined),
    ready: () => Promise.resolve(),
  };
}

describe('firstLinkPath', () => {
  it.each<[unknown, string | null]>([
    [['tovu://app/c/1/chat?m=2'], '/c/1/chat?m=2'],
    [['tovu://app/c/1', 'tovu://app/c/2'], '/c/1'],
    [['tovu://app//evil.example'], null],
    [['tovu://app/\\evil.example'], null],
    [[], null],
    [[42], null],
    ['tovu://app/c/1', null],
    [null, null],
  ])('%j gives %j', (urls, expected) => {
    expect(firstLinkPath(urls)).toBe(expected);
  });
});

describe('the launching link', () => {
  beforeEach(() => {
    sessionStorage.clear();
    takeLaunchLink();
  });
  afterEach(() => {
    delete window.__TOVU_HOST__;
  });

  it('is handed to the home chooser once per run of the application', async () => {
    const invoke = vi.fn(() => Promise.resolve(['tovu://app/c/9/chat']));
    installBridge(invoke);
    await expect(loadLaunchLink(sessionStorage)).resolves.toBe('/c/9/chat');
    expect(invoke).toHaveBeenCalledWith('deep-link:get_current', {});
    expect(takeLaunchLink()).toBe('/c/9/chat');
    expect(takeLaunchLink()).toBeNull();
    // A reload of the page in the same run asks again and gets nothing.
    await expect(loadLaunchLink(sessionStorage)).resolves.toBeNull();
    expect(takeLaunchLink()).toBeNull();
  });

  it.each<[string, () => Promise<unknown>]>([
    ['no link', () => Promise.resolve(null)],
    ['an invalid link', () => Promise.resolve(['tovu://app//evil.example'])],
    ['a refusal', () => Promise.reject(new Error('denied'))],
  ])('%s leaves nothing and keeps the run unused', async (_name, answer) => {
    installBridge(answer);
    await expect(loadLaunchLink(sessionStorage)).resolves.toBeNull();
    expect(takeLaunchLink()).toBeNull();
    installBridge(() => Promise.resolve(['tovu://app/c/1']));
    await expect(loadLaunchLink(sessionStorage)).resolves.toBe('/c/1');
  });
});

describe('a link opened while running', () => {
  it.each<[string, unknown, () => Promise<unknown>, string[]]>([
    [
      'focuses, then navigates',
      ['tovu://app/c/1?x=y'],
      () => Promise.resolve(null),
      ['focus', 'go /c/1?x=y'],
    ],
    [
      'navigates when focusing fails',
      ['tovu://app/c/2'],
      () => Promise.reject(new Error('no')),
      ['focus', 'go /c/2'],
    ],
    [
      'ignores a path that leaves the client',
      ['tovu://app//evil'],
      () => Promise.resolve(null),
      [],
    ],
    ['ignores an empty list', [], () => Promise.resolve(null), []],
  ])('%s', async (_name, urls, focus, expected) => {
    const calls: string[] = [];
    await openRunningLink(urls, {
      focusWindow: () => {
        calls.push('focus');
        return focus();
      },
      navigate: (path) => calls.push(`go ${path}`),
    });
    expect(calls).toEqual(expected);
  });
});
