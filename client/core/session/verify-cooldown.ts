import { VERIFY_EMAIL_COOLDOWN_KEY } from './auth-storage';

export const RESEND_COOLDOWN_MS = 30_000;

/** Whole seconds left until the stored instant; never negative. */
export function cooldownSecondsLeft(storedUntil: string | null, now: number): number {
  const until = Number(storedUntil);
  if (storedUntil === null || !Number.isFinite(until)) return 0;
  return Math.max(0, Math.ceil((until - now) / 1000));
}

export function readCooldownSecondsLeft(now: number = Date.now()): number {
  try {
    return cooldownSecondsLeft(localStorage.getItem(VERIFY_EMAIL_COOLDOWN_KEY), now);
  } catch {
    return 0;
  }
}

/** Starts the wait; it survives a reload because the instant is stored. */
export function startCooldown(now: number = Date.now()): void {
  try {
    localStorage.setItem(VERIFY_EMAIL_COOLDOWN_KEY, String(now + RESEND_COOLDOWN_MS));
  } catch {
    // The button still waits for this page.
  }
}
