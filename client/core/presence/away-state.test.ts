import { describe, expect, it } from 'vitest';
import { awayStateFor } from './presence-test-kit';

describe('AwayState', () => {
  it('goes away automatically when online and comes back on input', () => {
    const kit = awayStateFor('online');
    kit.state.goAway();
    expect(kit.user.status).toBe('absent');
    expect(kit.announced).toEqual([{ status: 'absent', is_auto: true }]);
    expect(kit.posted).toEqual([{ status: 'absent', isAuto: true }]);
    kit.state.comeBack();
    expect(kit.user.status).toBe('online');
    expect(kit.announced.at(-1)).toEqual({ status: 'online' });
    expect(kit.posted.at(-1)).toEqual({ status: 'online', isAuto: false });
    expect(kit.idleChanges).toEqual([true, false]);
  });

  it.each<[string, string, (kit: ReturnType<typeof awayStateFor>) => void, string, number]>([
    [
      'a manual absence survives input',
      'absent',
      (kit) => {
        kit.state.onStatusChange({ status: 'absent' });
      },
      'absent',
      0,
    ],
    [
      'an automatic absence after a manual one does not turn it online',
      'absent',
      (kit) => {
        kit.state.onStatusChange({ status: 'absent' });
        kit.state.goAway();
      },
      'absent',
      0,
    ],
    [
      'an offline user is not set back online',
      'offline',
      (kit) => {
        kit.state.goAway();
      },
      'offline',
      0,
    ],
    [
      'an offline user after an automatic absence stays offline',
      'online',
      (kit) => {
        kit.state.goAway();
        kit.user.status = 'offline';
      },
      'offline',
      1,
    ],
    [
      'an automatic absence reported by the service ends on input',
      'online',
      (kit) => {
        kit.state.onAutoAway();
        kit.user.status = 'absent';
      },
      'online',
      0,
    ],
    [
      'an automatic absence announced elsewhere ends on input',
      'absent',
      (kit) => {
        kit.state.onStatusChange({ status: 'absent', is_auto: true });
      },
      'online',
      0,
    ],
    [
      'switching away mode off clears the automatic mark',
      'online',
      (kit) => {
        kit.state.goAway();
        kit.state.onStatusChange({ status: 'online' });
      },
      'absent',
      1,
    ],
  ])('%s', (_name, initial, setup, statusAfterInput, postsAfterSetup) => {
    const kit = awayStateFor(initial);
    setup(kit);
    const postsBefore = kit.posted.length;
    expect(postsBefore).toBe(postsAfterSetup);
    kit.state.comeBack();
    expect(kit.user.status).toBe(statusAfterInput);
    expect(kit.posted.length > postsBefore).toBe(statusAfterInput === 'online');
  });
});
