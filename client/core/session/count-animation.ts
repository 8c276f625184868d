/** Ease-out cubic: fast at first, settling at the end. */
export function easeOutCubic(progress: number): number {
  const t = Math.min(1, Math.max(0, progress));
  return 1 - (1 - t) ** 3;
}

/** A new value animates from the previous one over 800 ms, or 1,400 ms from zero. */
export function countDuration(from: number): number {
  return from === 0 ? 1_400 : 800;
}

export function countAt(from: number, to: number, elapsedMs: number): number {
  return Math.round(from + (to - from) * easeOutCubic(elapsedMs / countDuration(from)));
}

const grouping = new Intl.NumberFormat('pt-BR');

/** Brazilian thousands grouping, whatever the interface language. */
export function formatCount(value: number): string {
  return grouping.format(value);
}
