/** Local storage key holding the instant (milliseconds since the epoch) the bar was dismissed. */
export const DISMISSED_KEY = 'tovu:desktop-banner-dismissed';
export const DISMISSAL_DAYS = 30;
const DISMISSAL_MS = DISMISSAL_DAYS * 24 * 60 * 60 * 1000;

/** A running desktop application answers here; the bar is for people who do not run it. */
export const DESKTOP_PROBE_URL = 'http://127.0.0.1:49200/ping';
export const DESKTOP_PROBE_TIMEOUT_MS = 300;

/** The stored dismissal instant: milliseconds, or a date text from older copies. */
export function parseDismissal(stored: string | null): number | null {
  if (stored === null || stored.trim() === '') return null;
  const at = /^\d+$/.test(stored.trim()) ? Number(stored) : Date.parse(stored);
  return Number.isFinite(at) ? at : null;
}

/** Dismissed less than 30 days before `now`. */
export function dismissedRecently(stored: string | null, now: number): boolean {
  const at = parseDismissal(stored);
  if (at === null) return false;
  const age = now - at;
  return age >= 0 && age < DISMISSAL_MS;
}

export interface DeviceHints {
  readonly userAgent: string;
  readonly platform?: string;
  readonly maxTouchPoints?: number;
}

const HANDHELD =
  /Android|iPhone|iPad|iPod|Mobile|Tablet|Silk|Kindle|BlackBerry|IEMobile|Opera Mini/i;

/** Phones and tablets get no desktop application; iPads that claim to be Macs are caught by touch. */
export function isPhoneOrTablet(device: DeviceHints): boolean {
  if (HANDHELD.test(device.userAgent)) return true;
  return device.platform === 'MacIntel' && (device.maxTouchPoints ?? 0) > 1;
}

/**
 * Whether something answers on the desktop application's loopback port within the time-out.
 * Any answer counts (the response is opaque); a refusal or the time-out means no application.
 */
export async function desktopAppAnswers(
  fetchImpl: typeof fetch = fetch,
  timeoutMs: number = DESKTOP_PROBE_TIMEOUT_MS,
): Promise<boolean> {
  const controller = new AbortController();
  const timer = setTimeout(() => {
    controller.abort();
  }, timeoutMs);
  try {
    await fetchImpl(DESKTOP_PROBE_URL, {
      signal: controller.signal,
      mode: 'no-cors',
      cache: 'no-store',
      credentials: 'omit',
    });
    return true;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}
