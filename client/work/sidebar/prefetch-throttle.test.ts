import { describe, expect, it } from 'vitest';
import {
  EMPTY_LEDGER,
  finishPrefetch,
  startPrefetch,
  type PrefetchLedger,
} from './prefetch-throttle';

type Step = readonly ['start', number, number, boolean] | readonly ['finish', number];

/** Runs the steps and answers, for each start, whether it was let through. */
function run(steps: readonly Step[]): boolean[] {
  let ledger: PrefetchLedger = EMPTY_LEDGER;
  const results: boolean[] = [];
  for (const step of steps) {
    if (step[0] === 'finish') {
      ledger = finishPrefetch(ledger, step[1]);
      continue;
    }
    const next = startPrefetch(ledger, step[1], step[2]);
    results.push(next !== null);
    if (next) ledger = next;
  }
  return results;
}

describe('the prefetch throttle', () => {
  it.each<[string, readonly Step[]]>([
    ['the first one goes', [['start', 1, 0, true]]],
    [
      'a click within 15 s of a hover prefetch is not repeated',
      [
        ['start', 1, 0, true],
        ['finish', 1],
        ['start', 1, 1_500, false],
        ['start', 1, 14_999, false],
      ],
    ],
    [
      'after 15 s it goes again',
      [
        ['start', 1, 0, true],
        ['finish', 1],
        ['start', 1, 15_000, true],
      ],
    ],
    [
      'never twice at the same time, even past the interval',
      [
        ['start', 1, 0, true],
        ['start', 1, 20_000, false],
        ['finish', 1],
        ['start', 1, 20_001, true],
      ],
    ],
    [
      'environments are throttled separately',
      [
        ['start', 1, 0, true],
        ['start', 2, 10, true],
        ['start', 1, 20, false],
        ['start', 3, 30, true],
      ],
    ],
  ])('%s', (_case, steps) => {
    const expected = steps.flatMap((step) => (step[0] === 'start' ? [step[3]] : []));
    expect(run(steps)).toEqual(expected);
  });

  it('leaves the ledger it was given untouched', () => {
    const started = startPrefetch(EMPTY_LEDGER, 1, 0);
    expect(started?.running.has(1)).toBe(true);
    expect(EMPTY_LEDGER.running.size).toBe(0);
    expect(EMPTY_LEDGER.startedAt.size).toBe(0);
  });
});
