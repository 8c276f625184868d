import { describe, expect, it } from 'vitest';
import { isDarkRoot, parseRgbColor, type Rgb } from './titlebar-color';

describe('parseRgbColor', () => {
  it.each<[string, Rgb | null]>([
    ['rgb(255, 255, 255)', { r: 255, g: 255, b: 255 }],
    ['rgba(12, 34, 56, 0.5)', { r: 12, g: 34, b: 56 }],
    ['rgb(12.4 34.5 56.6)', { r: 12, g: 35, b: 57 }],
    ['rgb(10 20 30 / 40%)', { r: 10, g: 20, b: 30 }],
    ['RGB(1,2,3)', { r: 1, g: 2, b: 3 }],
    ['rgb(100%, 0%, 50%)', { r: 255, g: 0, b: 128 }],
    ['rgb(300, -5, 0)', { r: 255, g: 0, b: 0 }],
    ['#ffffff', null],
    ['oklch(0.5 0.1 200)', null],
    ['rgb(1, 2)', null],
    ['', null],
  ])('%s', (text, expected) => {
    expect(parseRgbColor(text)).toEqual(expected);
  });
});

describe('isDarkRoot', () => {
  const classes = (...names: string[]) => ({ contains: (name: string) => names.includes(name) });
  it.each<[string[], boolean]>([
    [['dark'], true],
    [['dark', 'force-light'], false],
    [['force-light'], false],
    [[], false],
  ])('%j gives %s', (names, expected) => {
    expect(isDarkRoot(classes(...names))).toBe(expected);
  });
});
