/** Resting the pointer this long on an environment loads it ahead of navigation. */
export const PREFETCH_HOVER_MS = 1500;
/** An environment is loaded ahead at most once in this time. */
export const PREFETCH_INTERVAL_MS = 15_000;

/** When each environment's last prefetch started, and which are running now. */
export interface PrefetchLedger {
  readonly startedAt: ReadonlyMap<number, number>;
  readonly running: ReadonlySet<number>;
}

export const EMPTY_LEDGER: PrefetchLedger = { startedAt: new Map(), running: new Set() };

/**
 * The ledger with a prefetch of the environment started at `now`, or null when one is running or
 * one started less than the interval ago.
 */
export function startPrefetch(
  ledger: PrefetchLedger,
  environmentId: number,
  now: number,
): PrefetchLedger | null {
  if (ledger.running.has(environmentId)) return null;
  const last = ledger.startedAt.get(environmentId);
  if (last !== undefined && now - last < PREFETCH_INTERVAL_MS) return null;
  return {
    startedAt: new Map(ledger.startedAt).set(environmentId, now),
    running: new Set(ledger.running).add(environmentId),
  };
}

export function finishPrefetch(ledger: PrefetchLedger, environmentId: number): PrefetchLedger {
  const running = new Set(ledger.running);
  running.delete(environmentId);
  return { startedAt: ledger.startedAt, running };
}
