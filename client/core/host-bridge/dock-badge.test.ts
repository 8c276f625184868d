import { describe, expect, it } from 'vitest';
import { dockBadgeLabel, type BadgeConversation } from './dock-badge';

const direct = (unread: number | null): BadgeConversation => ({
  kind: 'direct',
  unread_messages: unread,
});
const channel = (unread: number | null): BadgeConversation => ({
  kind: 'channel',
  unread_messages: unread,
});

describe('dockBadgeLabel', () => {
  it.each<[string, BadgeConversation[], string | null]>([
    ['direct unread wins as a count', [direct(3), channel(5)], '3'],
    ['only other unread gives the dot', [direct(0), channel(5)], '●'],
    ['nothing unread clears the badge', [direct(0), channel(0)], null],
    ['direct counts add up', [direct(2), direct(4), channel(1)], '6'],
    ['negative and missing counts are ignored', [direct(-4), direct(null), channel(-1)], null],
    ['a negative direct count does not hide a positive one', [direct(-2), direct(2)], '2'],
    ['conversations without kind count as other', [{ unread_messages: 1 }], '●'],
    ['no conversations', [], null],
  ])('%s', (_name, conversations, expected) => {
    expect(dockBadgeLabel(conversations)).toBe(expected);
  });
});
