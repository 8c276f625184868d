import { describe, expect, it } from 'vitest';
import { isPersistableKey, shouldPersistQuery } from './persist-filter';

describe('isPersistableKey', () => {
  it.each([
    [['enterprises', 12], true],
    [['role', '7'], true],
    [['lang'], true],
    [['theme'], true],
    [['onboarding-status', 3], true],
    [['chat-messages', 42], false],
    [['chats', 'acme'], false],
    [['messages'], false],
    [['notifications', 1, 'unread', 'acme'], false],
    [['notes', 'folder'], false],
    [['cardDataV2', 5], false],
    [['checklist', 5], false],
    [['subtasks', 5], false],
    [['comments', 5], false],
    [['attachments', 5], false],
    [['pipeline-cards-by-column', 1], false],
    [['pipelines-cards', 1], false],
    [['environment-board', 'uuid'], false],
    // The words count anywhere in the key, in any case.
    [['enterprise', { view: 'CHAT' }], false],
  ])('%j → %s', (key, expected) => {
    expect(isPersistableKey(key)).toBe(expected);
  });
});

describe('shouldPersistQuery', () => {
  const query = (status: 'success' | 'error' | 'pending', key: unknown[]) =>
    ({ queryKey: key, state: { status } }) as unknown as Parameters<typeof shouldPersistQuery>[0];

  it.each([
    ['success', ['enterprises', 1], true],
    ['error', ['enterprises', 1], false],
    ['pending', ['enterprises', 1], false],
    ['success', ['chat-messages', 1], false],
  ] as const)('%s %j → %s', (status, key, expected) => {
    expect(shouldPersistQuery(query(status, [...key]))).toBe(expected);
  });
});
