import { describe, expect, it } from 'vitest';
import { ownStatusEffect, statusEventOf } from './own-status-event';

describe('statusEventOf', () => {
  it.each<[unknown, ReturnType<typeof statusEventOf>]>([
    [
      { user_id: 7, user_name: 'Ana', status: 'absent', is_auto: true },
      { userId: '7', userName: 'Ana', status: 'absent', isAuto: true },
    ],
    [
      { user_id: '7', status: 'online' },
      { userId: '7', userName: null, status: 'online', isAuto: false },
    ],
    [{ user_id: 7, status: '' }, null],
    [{ status: 'online' }, null],
    ['online', null],
    [null, null],
  ])('%j', (payload, expected) => {
    expect(statusEventOf(payload)).toEqual(expected);
  });
});

describe('the signed-in user’s status from the service', () => {
  const user = (status: string) => ({ id: 7, status });
  const event = (status: string, isAuto = false, userId = '7') => ({
    userId,
    userName: 'Ana',
    status,
    isAuto,
  });

  it.each<[string, ReturnType<typeof event>, string, boolean, ReturnType<typeof ownStatusEffect>]>([
    [
      'an automatic absence',
      event('absent', true),
      'online',
      false,
      { status: 'absent', autoAway: true },
    ],
    [
      'a manual absence from another device',
      event('absent'),
      'online',
      false,
      { status: 'absent', autoAway: false },
    ],
    ['back online', event('online', true), 'absent', false, { status: 'online', autoAway: false }],
    [
      'online over a manual absence',
      event('online'),
      'absent',
      true,
      { status: null, autoAway: false },
    ],
    [
      'offline never replaces the status',
      event('offline'),
      'online',
      false,
      { status: null, autoAway: false },
    ],
    [
      'the same status again',
      event('absent', true),
      'absent',
      false,
      { status: null, autoAway: true },
    ],
    ['another user', event('absent', true, '8'), 'online', false, null],
  ])('%s', (_name, change, status, manualAway, expected) => {
    expect(ownStatusEffect(change, user(status), manualAway)).toEqual(expected);
  });
});
