import { afterEach, describe, expect, it } from 'vitest';
import { VERIFY_EMAIL_COOLDOWN_KEY } from './auth-storage';
import { cooldownSecondsLeft, readCooldownSecondsLeft, startCooldown } from './verify-cooldown';

describe('resend cooldown', () => {
  afterEach(() => {
    localStorage.clear();
  });

  it('a resend at second 0 blocks until second 30, also when read again after a reload', () => {
    const start = 1_000_000;
    startCooldown(start);
    // A reload reads the stored instant afresh.
    expect(readCooldownSecondsLeft(start)).toBe(30);
    expect(readCooldownSecondsLeft(start + 29_001)).toBe(1);
    expect(readCooldownSecondsLeft(start + 30_000)).toBe(0);
    expect(localStorage.getItem(VERIFY_EMAIL_COOLDOWN_KEY)).toBe(String(start + 30_000));
  });

  it.each([
    [null, 0],
    ['garbage', 0],
    ['500', 0],
  ])('stored %j leaves %s seconds (never negative)', (stored, expected) => {
    expect(cooldownSecondsLeft(stored, 10_000)).toBe(expected);
  });
});
