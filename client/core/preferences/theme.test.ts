import { describe, expect, it } from 'vitest';
import { normaliseTheme, resolvedThemeClass } from './theme';

describe('normaliseTheme', () => {
  it.each([
    ['light', 'light'],
    ['dark', 'dark'],
    ['system', 'system'],
    [' dark ', 'dark'],
    ['Dark', 'light'],
    ['blue', 'light'],
    ['', 'light'],
    [null, 'light'],
    [undefined, 'light'],
  ])('%j → %j', (value, expected) => {
    expect(normaliseTheme(value)).toBe(expected);
  });
});

describe('resolvedThemeClass', () => {
  it.each([
    ['light', true, 'light'],
    ['dark', false, 'dark'],
    ['system', true, 'dark'],
    ['system', false, 'light'],
  ] as const)('%s with a dark system %s → %s', (theme, systemDark, expected) => {
    expect(resolvedThemeClass(theme, systemDark)).toBe(expected);
  });
});
