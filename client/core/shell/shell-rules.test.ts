import { describe, expect, it } from 'vitest';
import { settingsPathFor } from '../boot/redirects';
import { kanbanSkeletonColumns, seedOf } from '../ui/skeletons/kanban-skeleton';
import { shortcutFor } from './keyboard-shortcuts';
import { badgeText } from './TopBar';
import { activeTopBarButton, conversationsTarget } from './top-bar-rules';

describe('the active top-bar button', () => {
  it.each([
    ['/c/x', 'home'],
    ['/c/x/chat/3/messages', 'chat'],
    ['/c/x/notes', 'notes'],
    ['/c/x/my-tasks/calendar', 'calendar'],
    ['/c/x/my-tasks/list', 'tasks'],
    ['/c/x/my-tasks/recurring', 'tasks'],
    ['/c/x/e/y/calendar', 'home'],
    ['/c/x/settings/members', 'home'],
  ])('%s → %s', (path, button) => {
    expect(activeTopBarButton(path)).toBe(button);
  });
});

describe('the conversations button', () => {
  const company = '/c/x';
  it.each([
    [
      'the open conversation',
      4,
      [{ id: 9, lastSentAt: '2026-01-02T00:00:00Z' }],
      '/c/x/chat/4/messages',
    ],
    [
      'else the newest last message',
      null,
      [
        { id: 1, lastSentAt: '2026-01-01T00:00:00Z' },
        { id: 2, lastSentAt: '2026-03-01T00:00:00Z' },
        { id: 3, lastSentAt: null },
      ],
      '/c/x/chat/2/messages',
    ],
    ['else the conversations', null, [{ id: 3 }], '/c/x/chat'],
  ])('goes to %s', (_case, current, conversations, target) => {
    expect(conversationsTarget(company, current, conversations)).toBe(target);
  });

  it.each([
    [0, null],
    [-1, null],
    [3, '3'],
    [99, '99'],
    [100, '99+'],
  ])('shows %i unread as %j', (total, text) => {
    expect(badgeText(total)).toBe(text);
  });
});

describe('keyboard shortcuts', () => {
  const keys = { key: 'k', metaKey: false, ctrlKey: true, altKey: false, shiftKey: false };
  it.each([
    ['Control+K', keys, '/c/x', 'toggle-search'],
    ['Command+K', { ...keys, ctrlKey: false, metaKey: true }, '/c/x', 'toggle-search'],
    ['Control+Shift+K', { ...keys, shiftKey: true }, '/c/x', 'toggle-search'],
    ['Control+Alt+K', { ...keys, altKey: true }, '/c/x', null],
    ['K alone', { ...keys, ctrlKey: false }, '/c/x', null],
    ['Control+N', { ...keys, key: 'n' }, '/c/x', 'new-note'],
    ['Control+N (caps lock)', { ...keys, key: 'N' }, '/c/x', 'new-note'],
    ['Control+N on the notes', { ...keys, key: 'n' }, '/c/x/notes/4', null],
    ['Control+Shift+N', { ...keys, key: 'N', shiftKey: true }, '/c/x', null],
    ['Command+Alt+N', { ...keys, key: 'n', metaKey: true, altKey: true }, '/c/x', null],
  ])('%s', (_case, pressed, path, shortcut) => {
    expect(shortcutFor(pressed, path)).toBe(shortcut);
  });
});

describe('the old company profile addresses', () => {
  it.each([
    ['/c/x/profile/profile-enterprise/members', '?x=1', '/c/x/settings/members?x=1'],
    ['/c/x/profile/profile-enterprise/webhooks', '', '/c/x/settings/webhooks'],
    ['/c/x/profile/profile-enterprise', '', '/c/x/settings'],
  ])('%s%s becomes %s', (path, search, target) => {
    expect(settingsPathFor(path, search)).toBe(target);
  });
});

describe('the board skeleton', () => {
  it('sums the character codes of its seed', () => {
    expect(seedOf('')).toBe(0);
    expect(seedOf('ab')).toBe(97 + 98);
  });

  it.each([
    ['', [3, 4, 3]],
    ['a', [4, 3, 4]],
    ['ab', [4, 3, 4]],
    ['env-12', [4, 3, 4]],
    ['env-13', [3, 4, 3]],
  ])('for seed %j holds %j cards', (seed, cards) => {
    // Column i holds 3 + ((s + 7i) mod 2): columns alternate, led by the seed's parity.
    expect(kanbanSkeletonColumns(seed)).toEqual(cards);
  });
});
