import { describe, expect, it } from 'vitest';
import { navEnabled } from './nav-state';

describe('navEnabled', () => {
  it.each<[number, number, boolean, boolean]>([
    [0, 1, false, false],
    [1, 2, true, false],
    [0, 2, false, true],
    [1, 3, true, true],
  ])('index %i of %i: back %s, forward %s', (index, length, back, forward) => {
    expect(navEnabled(index, length)).toEqual({ back, forward });
  });
});
