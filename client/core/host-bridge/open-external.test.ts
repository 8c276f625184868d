import { describe, expect, it, vi } from 'vitest';
import { openExternal, type OpenExternalDeps } from './open-external';

const hosts = { publicHost: 'app.tovu.example', embeddedHost: 'localhost' };
type NativeAnswer = boolean | 'fails';

function deps(inHost: boolean, native: NativeAnswer, systemFails = false) {
  const calls: string[] = [];
  const value: OpenExternalDeps = {
    inHost,
    hosts,
    navigate: (path) => calls.push(`navigate ${path}`),
    openNative: (url) => {
      calls.push(`native ${url}`);
      return native === 'fails' ? Promise.reject(new Error('no command')) : Promise.resolve(native);
    },
    openWithSystem: (url) => {
      calls.push(`system ${url}`);
      return systemFails ? Promise.reject(new Error('refused')) : Promise.resolve();
    },
    openInBrowser: (url, target) => calls.push(`browser ${url} ${target}`),
  };
  return { value, calls };
}

const REPO = 'https://github.com/acme/tool';
const GITHUB_APP = 'x-github-client://openRepo/https://github.com/acme/tool';

describe('openExternal', () => {
  it.each<[string, string, boolean, NativeAnswer, string[]]>([
    ['an internal link navigates', 'https://app.tovu.example/c/1', true, true, ['navigate /c/1']],
    ['a repository opens the application that took it', REPO, true, true, [`native ${GITHUB_APP}`]],
    [
      'an application that refuses hands the link to the system',
      REPO,
      true,
      false,
      [`native ${GITHUB_APP}`, `system ${REPO}`],
    ],
    [
      'a failing native call hands the link to the system',
      REPO,
      true,
      'fails',
      [`native ${GITHUB_APP}`, `system ${REPO}`],
    ],
    [
      'a settings page of the service is not a repository',
      'https://github.com/settings/profile',
      true,
      true,
      ['system https://github.com/settings/profile'],
    ],
    [
      'a link without an application',
      'https://example.com/a',
      true,
      true,
      ['system https://example.com/a'],
    ],
    [
      'mail goes to the system',
      'mailto:ana@example.com',
      true,
      true,
      ['system mailto:ana@example.com'],
    ],
    ['a browser opens a new tab', REPO, false, true, [`browser ${REPO} _blank`]],
    [
      'a browser opens internal links in a new tab too',
      'https://app.tovu.example/c/1',
      false,
      true,
      ['browser https://app.tovu.example/c/1 _blank'],
    ],
  ])('%s', async (_name, href, inHost, native, expected) => {
    const { value, calls } = deps(inHost, native);
    await openExternal(href, value);
    expect(calls).toEqual(expected);
  });

  it('opens in a given window in a browser', async () => {
    const { value, calls } = deps(false, false);
    await openExternal('https://example.com/', value, 'preview');
    expect(calls).toEqual(['browser https://example.com/ preview']);
  });

  it('does not throw when the system refuses', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { value, calls } = deps(true, false, true);
    await expect(openExternal('https://example.com/', value)).resolves.toBeUndefined();
    expect(calls).toEqual(['system https://example.com/']);
    expect(logged).toHaveBeenCalledWith('[Links] could not open the link', expect.any(Error));
  });
});
