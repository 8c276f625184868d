import { describe, expect, it } from 'vitest';
import {
  desktopAppLink,
  nextOpenPhase,
  openTargetPath,
  type OpenPhase,
  type OpenSignal,
} from './open-link-rules';

describe('the path of /open', () => {
  it.each([
    ['?to=%2Fc%2Fabc%2Fchat%2F7%3Fm%3D9', '/c/abc/chat/7?m=9'],
    ['?to=/c/1%23top', '/c/1#top'],
    ['?to=%20/work%09', '/work'],
    ['', '/'],
    ['?to=', '/'],
    ['?to=//evil.example/x', '/'],
    ['?to=/%5Cevil.example', '/'],
    ['?to=https://evil.example/', '/'],
    ['?to=c/1', '/'],
  ])('%s goes to %s', (search, path) => {
    expect(openTargetPath(search)).toBe(path);
  });

  it('is handed to the desktop application on its own scheme', () => {
    expect(desktopAppLink('/c/1?m=2')).toBe('tovu://app/c/1?m=2');
  });
});

describe('what happens after the attempt to open the application', () => {
  const hidden: OpenSignal = { kind: 'hidden' };
  const blur = (sinceAttemptMs: number): OpenSignal => ({ kind: 'blur', sinceAttemptMs });
  const timeout: OpenSignal = { kind: 'timeout' };

  it.each<[OpenPhase, OpenSignal, OpenPhase]>([
    ['trying', hidden, 'opened'],
    ['trying', blur(301), 'opened'],
    ['trying', blur(300), 'trying'],
    ['trying', blur(20), 'trying'],
    ['trying', timeout, 'offer'],
    ['offer', hidden, 'opened'],
    ['offer', blur(2000), 'opened'],
    ['opened', timeout, 'opened'],
    ['opened', blur(10), 'opened'],
  ])('%s, then %j: %s', (phase, signal, next) => {
    expect(nextOpenPhase(phase, signal)).toBe(next);
  });
});
