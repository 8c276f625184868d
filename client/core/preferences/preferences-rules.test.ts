import { QueryClient } from '@tanstack/react-query';
import { afterEach, describe, expect, it } from 'vitest';
import { ACCENT_PALETTE, accentBySlug, randomAccentColour } from './accent-palette';
import { companySegmentOf, panelSizeFor, viewStyleForPath } from './enterprise-layout';
import { isForceLightPath } from './force-light';
import { THEME_QUERY_KEY } from './preference-keys';
import { applyRemotePreference } from './remote-preference';
import { getTheme, setTheme } from './theme-store';

describe('isForceLightPath', () => {
  it.each([
    ['/login', true],
    ['/login/3f1c', true],
    ['/sign-up/invite/abc', true],
    ['/invite-ref/XYZ', true],
    ['/admin/login', true],
    ['/verify-email', true],
    ['/invite', false],
    ['/', false],
    ['/c/abc/chat', false],
    ['/admin/releases', false],
  ])('%j → %s', (path, expected) => {
    expect(isForceLightPath(path)).toBe(expected);
  });
});

describe('item panel layout', () => {
  it.each([
    ['/c/x/my-tasks/calendar', 'my_calendar_style'],
    ['/c/x/my-tasks/list', 'my_tasks_style'],
    ['/c/x/notes', 'my_notes_style'],
    ['/c/x/chat/5/messages', 'chats_style'],
    ['/c/x/e/y/k', 'my_tasks_style'],
  ])('%j is %j', (path, style) => {
    expect(viewStyleForPath(path)).toBe(style);
  });

  it('gives the stored size, else the side sheet', () => {
    const layout = { chats_style: { card_painel_size: 'modal' as const } };
    expect(panelSizeFor(layout, '/c/x/chat')).toBe('modal');
    expect(panelSizeFor(layout, '/c/x/notes')).toBe('sidebar');
  });

  it.each([
    ['/c/abc/e/def', 'abc'],
    ['/login', null],
  ])('company segment of %j is %j', (path, expected) => {
    expect(companySegmentOf(path)).toBe(expected);
  });
});

describe('accent palette', () => {
  it('holds the 19 named colours once each', () => {
    expect(ACCENT_PALETTE).toHaveLength(19);
    expect(new Set(ACCENT_PALETTE.map((colour) => colour.slug)).size).toBe(19);
    expect(accentBySlug('fucsia')?.dark).toEqual({
      background: '#701a75',
      text: '#f0abfc',
      accent: '#e879f9',
    });
  });

  it.each([
    [0, '#7c3aed'],
    [0.999, '#57534e'],
  ])('a random pick of %s is the light accent %s', (random, expected) => {
    expect(randomAccentColour(() => random)).toBe(expected);
  });
});

describe('preference changed on another device', () => {
  afterEach(() => {
    setTheme('light');
  });

  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64)', 'dark'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', 'light'],
    ['Mozilla/5.0 (Linux; Android 14)', 'light'],
  ])('a theme event on %j leaves the theme %j', (userAgent, expected) => {
    setTheme('light');
    const queryClient = new QueryClient();
    applyRemotePreference({ type: 'theme', value: 'dark' }, queryClient, userAgent);
    expect(getTheme()).toBe(expected);
    expect(document.documentElement.classList.contains(expected)).toBe(true);
    expect(queryClient.getQueryData(THEME_QUERY_KEY)).toBe(
      expected === 'dark' ? 'dark' : undefined,
    );
  });
});
