import { describe, expect, it } from 'vitest';
import { normaliseTheme, resolvedThemeClass } from './theme';
import { isWebKitGtk } from './view-transition';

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

describe('isWebKitGtk', () => {
  it.each([
    [
      'Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
      true,
    ],
    [
      'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0 Safari/537.36',
      false,
    ],
    [
      'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0 Mobile Safari/537.36',
      false,
    ],
    [
      'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
      false,
    ],
    ['Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0', false],
  ])('%s → %s', (userAgent, expected) => {
    expect(isWebKitGtk(userAgent)).toBe(expected);
  });
});
