import { describe, expect, it } from 'vitest';
import { shareLink } from './share-link';

const base = 'https://app.tovu.example';

describe('shareLink', () => {
  it.each<[string, string, string]>([
    ['empty input gives the base', '', base],
    ['a path gets the base', '/c/12', `${base}/c/12`],
    ['a path without slash gets one', 'c/12?x=1', `${base}/c/12?x=1`],
    ['a URL on the base stays', `${base}/c/12#m`, `${base}/c/12#m`],
    [
      'a URL elsewhere keeps its path, query and fragment',
      'http://localhost:5174/c/12?x=1#m',
      `${base}/c/12?x=1#m`,
    ],
    [
      'a look-alike host is another base',
      'https://app.tovu.example.evil.example/c/1',
      `${base}/c/1`,
    ],
  ])('%s', (_name, input, expected) => {
    expect(shareLink(input, `${base}/`)).toBe(expected);
  });
});
