import { describe, expect, it } from 'vitest';
import { internalLinkPath } from './internal-link';

const hosts = { publicHost: 'app.tovu.example', embeddedHost: 'tovu.localhost' };

describe('internalLinkPath', () => {
  it.each<[string, string | null]>([
    ['https://app.tovu.example/c/1?m=2#top', '/c/1?m=2#top'],
    ['https://APP.TOVU.EXAMPLE/c/1', '/c/1'],
    ['http://tovu.localhost/work', '/work'],
    ['http://localhost:5174/c/1', '/c/1'],
    ['http://127.0.0.1:8787/settings', '/settings'],
    ['http://0.0.0.0:9000/', '/'],
    ['https://elsewhere.example/open?to=%2Fc%2F9', '/c/9'],
    ['https://elsewhere.example/open?to=%2F%2Fevil.example', null],
    ['https://elsewhere.example/open', null],
    ['https://elsewhere.example/c/1', null],
    ['https://app.tovu.example.evil.example/c/1', null],
    ['mailto:someone@app.tovu.example', null],
    ['ftp://localhost/c/1', null],
    ['/c/1', null],
  ])('%s gives %j', (href, expected) => {
    expect(internalLinkPath(href, hosts)).toBe(expected);
  });
});
