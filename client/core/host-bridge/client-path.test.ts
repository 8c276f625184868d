import { describe, expect, it } from 'vitest';
import { deepLinkPath, safeClientPath } from './client-path';

describe('safeClientPath', () => {
  it.each<[string | null, string | null]>([
    ['/c/12', '/c/12'],
    ['/', '/'],
    ['  /c/1?x=2  ', '/c/1?x=2'],
    ['/c/\t1\n', '/c/1'],
    ['//evil.example/x', null],
    ['/\\evil.example', null],
    ['/\t/evil.example', null],
    ['c/12', null],
    ['https://evil.example/', null],
    ['', null],
    [null, null],
  ])('%j gives %j', (input, expected) => {
    expect(safeClientPath(input)).toBe(expected);
  });
});

describe('deepLinkPath', () => {
  it.each<[string, string | null]>([
    ['tovu://app/c/42', '/c/42'],
    ['tovu://app/c/42?message=7', '/c/42?message=7'],
    ['tovu://app', '/'],
    ['tovu://app/', '/'],
    ['tovu://app?x=1', '/?x=1'],
    ['tovu://app//evil.example/x', null],
    ['tovu://app/\\evil.example', null],
    ['tovu://app/c/1#frag', '/c/1'],
    ['not a url', null],
  ])('%s gives %j', (input, expected) => {
    expect(deepLinkPath(input)).toBe(expected);
  });
});
