import { describe, expect, it } from 'vitest';
import { keyboardStops, nextStop } from './keyboard-drag';

// A folder row 0–40, an environment row 40–80, the root zone 80–100.
const stops = keyboardStops([
  { top: 40, height: 40, kind: 'environment' },
  { top: 0, height: 40, kind: 'folder' },
  { top: 80, height: 20, kind: 'root-dropzone' },
]);

describe('keyboard drag stops', () => {
  it('stops in each band of a folder row and each half of the others, top to bottom', () => {
    expect(stops).toEqual([5, 20, 35, 50, 70, 90]);
  });

  it.each([
    [20, 'down', 35],
    [35, 'down', 50],
    [35.3, 'down', 50],
    [90, 'down', null],
    [50, 'up', 35],
    [5, 'up', null],
    [60, 'up', 50],
  ] as const)('from %f going %s: %s', (centre, direction, stop) => {
    expect(nextStop(stops, centre, direction)).toBe(stop);
  });
});
