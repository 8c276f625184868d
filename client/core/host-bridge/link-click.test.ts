import { afterEach, describe, expect, it, vi } from 'vitest';
import { installLinkInterception, replaceWindowOpen } from './link-interception';
import { clickFactsOf, linkClickDecision, type ClickFacts, type LinkFacts } from './link-click';

const hosts = { publicHost: 'app.tovu.example', embeddedHost: 'localhost' };

function click(link: Partial<LinkFacts> | null, patch: Partial<ClickFacts> = {}): ClickFacts {
  return {
    alreadyHandled: false,
    button: 0,
    metaKey: false,
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    link:
      link === null
        ? null
        : { href: '', download: false, noIntercept: false, inEditable: false, ...link },
    ...patch,
  };
}

const INTERNAL = 'https://app.tovu.example/c/1/chat?x=1#m';
const EXTERNAL = 'https://elsewhere.example/page';
const ignore = { kind: 'ignore' };
const navigate = { kind: 'navigate', path: '/c/1/chat?x=1#m' };
const external = (href: string) => ({ kind: 'external', href });

describe('linkClickDecision', () => {
  it.each<[string, ClickFacts, boolean, object]>([
    ['internal link, host', click({ href: INTERNAL }), true, navigate],
    ['internal link, browser', click({ href: INTERNAL }), false, navigate],
    [
      'loopback link with a port',
      click({ href: 'http://127.0.0.1:8787/c/2' }),
      false,
      { kind: 'navigate', path: '/c/2' },
    ],
    [
      'opener page link',
      click({ href: 'https://x.example/open?to=%2Fc%2F3' }),
      true,
      { kind: 'navigate', path: '/c/3' },
    ],
    [
      'internal link whose path leaves the client',
      click({ href: 'https://x.example/open?to=%2F%2Fevil' }),
      true,
      external('https://x.example/open?to=%2F%2Fevil'),
    ],
    ['external link, host', click({ href: EXTERNAL }), true, external(EXTERNAL)],
    ['external link, browser', click({ href: EXTERNAL }), false, ignore],
    [
      'upper-case scheme, host',
      click({ href: 'HTTPS://elsewhere.example/' }),
      true,
      external('HTTPS://elsewhere.example/'),
    ],
    [
      'mailto, host',
      click({ href: 'MailTo:ana@example.com' }),
      true,
      external('MailTo:ana@example.com'),
    ],
    ['mailto, browser', click({ href: 'mailto:ana@example.com' }), false, ignore],
    ['tel, host', click({ href: 'tel:+5511999999999' }), true, external('tel:+5511999999999')],
    ['tel, browser', click({ href: 'tel:+5511999999999' }), false, ignore],
    ['relative address', click({ href: '/c/1/chat' }), true, ignore],
    ['javascript address', click({ href: 'javascript:alert(1)' }), true, ignore],
    ['custom scheme', click({ href: 'tovu://app/c/1' }), true, ignore],
    ['file address', click({ href: 'file:///etc/passwd' }), true, ignore],
    ['no link', click(null), true, ignore],
    ['download link', click({ href: EXTERNAL, download: true }), true, ignore],
    ['data-no-intercept link', click({ href: INTERNAL, noIntercept: true }), true, ignore],
    ['link in editable content', click({ href: EXTERNAL, inEditable: true }), true, ignore],
    ['already handled', click({ href: INTERNAL }, { alreadyHandled: true }), true, ignore],
    ['middle button', click({ href: INTERNAL }, { button: 1 }), true, ignore],
    ['Command held', click({ href: INTERNAL }, { metaKey: true }), true, ignore],
    ['Control held', click({ href: EXTERNAL }, { ctrlKey: true }), true, ignore],
    ['Shift held', click({ href: EXTERNAL }, { shiftKey: true }), true, ignore],
    ['Alt held', click({ href: INTERNAL }, { altKey: true }), true, ignore],
  ])('%s', (_name, facts, inHost, expected) => {
    expect(linkClickDecision(facts, inHost, hosts)).toEqual(expected);
  });
});

describe('link interception on the document', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  function setUp(inHost: boolean) {
    const deps = {
      inHost: () => inHost,
      hosts: () => hosts,
      navigate: vi.fn<(path: string) => void>(),
      openExternal: vi.fn<(href: string) => void>(),
    };
    const stop = installLinkInterception(document, deps);
    // A listener of the page's own, which must not see intercepted clicks.
    const bubbled = vi.fn<() => void>();
    document.body.addEventListener('click', bubbled);
    return { deps, stop, bubbled };
  }

  function clickOn(element: Element, init: MouseEventInit = {}): MouseEvent {
    const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
    element.dispatchEvent(event);
    return event;
  }

  it('finds the enclosing link and stops the click it handles', () => {
    document.body.innerHTML = `<a href="${INTERNAL}"><span id="inner">chat</span></a>`;
    const { deps, stop, bubbled } = setUp(false);
    const event = clickOn(document.getElementById('inner') as Element);
    expect(event.defaultPrevented).toBe(true);
    expect(deps.navigate).toHaveBeenCalledWith('/c/1/chat?x=1#m');
    expect(bubbled).not.toHaveBeenCalled();
    stop();
    const later = clickOn(document.getElementById('inner') as Element);
    expect(later.defaultPrevented).toBe(false);
    expect(deps.navigate).toHaveBeenCalledTimes(1);
  });

  it.each<[string, string, boolean, MouseEventInit, 'navigate' | 'external' | null]>([
    ['external in the host', `<a id="l" href="${EXTERNAL}">x</a>`, true, {}, 'external'],
    ['external in a browser', `<a id="l" href="${EXTERNAL}">x</a>`, false, {}, null],
    ['with Control held', `<a id="l" href="${INTERNAL}">x</a>`, true, { ctrlKey: true }, null],
    ['a download', `<a id="l" download href="${EXTERNAL}">x</a>`, true, {}, null],
    [
      'marked not to intercept',
      `<a id="l" data-no-intercept href="${INTERNAL}">x</a>`,
      true,
      {},
      null,
    ],
    [
      'inside editable text',
      `<div contenteditable="true"><a id="l" href="${EXTERNAL}">x</a></div>`,
      true,
      {},
      null,
    ],
    [
      'inside text no longer editable',
      `<div contenteditable="false"><a id="l" href="${EXTERNAL}">x</a></div>`,
      true,
      {},
      'external',
    ],
  ])('%s', (_name, html, inHost, init, expected) => {
    document.body.innerHTML = html;
    const { deps, stop } = setUp(inHost);
    const event = clickOn(document.getElementById('l') as Element, init);
    stop();
    expect(event.defaultPrevented).toBe(expected !== null);
    expect(deps.navigate.mock.calls.length).toBe(expected === 'navigate' ? 1 : 0);
    expect(deps.openExternal.mock.calls).toEqual(expected === 'external' ? [[EXTERNAL]] : []);
  });

  it('leaves a click another handler already took', () => {
    document.body.innerHTML = `<a id="l" href="${EXTERNAL}">x</a>`;
    const first = (event: Event) => {
      event.preventDefault();
    };
    document.addEventListener('click', first, true);
    const { deps, stop } = setUp(true);
    clickOn(document.getElementById('l') as Element);
    stop();
    document.removeEventListener('click', first, true);
    expect(deps.openExternal).not.toHaveBeenCalled();
  });

  it('reads the facts of a link from the DOM', () => {
    document.body.innerHTML = `<a id="l" href=" ${EXTERNAL}" download>x</a>`;
    const event = new MouseEvent('click', { button: 2, altKey: true });
    Object.defineProperty(event, 'target', { value: document.getElementById('l') });
    expect(clickFactsOf(event)).toEqual({
      alreadyHandled: false,
      button: 2,
      metaKey: false,
      ctrlKey: false,
      shiftKey: false,
      altKey: true,
      link: { href: ` ${EXTERNAL}`, download: true, noIntercept: false, inEditable: false },
    });
  });
});

describe('the replaced new-window operation', () => {
  it.each<[string, unknown, 'navigate' | 'external' | 'platform']>([
    ['an internal address', INTERNAL, 'navigate'],
    ['an external address', EXTERNAL, 'external'],
    ['a relative address', '/c/1', 'platform'],
    ['a mail address', 'mailto:ana@example.com', 'platform'],
    ['an address object', new URL(EXTERNAL), 'platform'],
  ])('%s', (_name, url, expected) => {
    const platform = vi.fn<Window['open']>(() => null);
    const win = { open: platform } as unknown as Window;
    const deps = {
      hosts: () => hosts,
      navigate: vi.fn<(path: string) => void>(),
      openExternal: vi.fn<(href: string) => void>(),
    };
    const restore = replaceWindowOpen(win, deps);
    expect(win.open(url as string, '_blank')).toBeNull();
    expect(deps.navigate.mock.calls).toEqual(expected === 'navigate' ? [['/c/1/chat?x=1#m']] : []);
    expect(deps.openExternal.mock.calls).toEqual(expected === 'external' ? [[EXTERNAL]] : []);
    expect(platform.mock.calls).toEqual(expected === 'platform' ? [[url, '_blank']] : []);
    restore();
    win.open(EXTERNAL);
    expect(deps.openExternal.mock.calls.length).toBe(expected === 'external' ? 1 : 0);
  });
});
