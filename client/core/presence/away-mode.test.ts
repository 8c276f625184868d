import { describe, expect, it, vi } from 'vitest';
import { switchAwayMode, type AwayModeDeps } from './away-mode';

function deps(options: { master: boolean; statusFails?: boolean }) {
  const calls: string[] = [];
  const value: AwayModeDeps = {
    announce: (a) => calls.push(`announce ${a.status}${a.is_auto === undefined ? '' : ' auto'}`),
    postStatus: (status, isAuto) => {
      calls.push(`post ${status} ${String(isAuto)}`);
      return options.statusFails ? Promise.reject(new Error('500')) : Promise.resolve();
    },
    readMasterEnabled: () => Promise.resolve(options.master),
    writeMasterEnabled: (enabled) => {
      calls.push(`master ${String(enabled)}`);
      return Promise.resolve();
    },
    show: (away) => calls.push(`show ${String(away)}`),
    toastSuccess: (key) => calls.push(`toast ${key}`),
    toastError: (key) => calls.push(`toast ${key}`),
    logError: vi.fn((message: string) => calls.push(`log ${message}`)),
  };
  return { value, calls };
}

describe('switchAwayMode', () => {
  it.each<[string, boolean, { master: boolean; statusFails?: boolean }, string[]]>([
    [
      'on while notifications are on mutes them',
      true,
      { master: true },
      [
        'show true',
        'announce absent',
        'post absent false',
        'master false',
        'toast away_mode_activated',
      ],
    ],
    [
      'on while notifications are off leaves them',
      true,
      { master: false },
      ['show true', 'announce absent', 'post absent false', 'toast away_mode_activated'],
    ],
    [
      'off while notifications are off unmutes them',
      false,
      { master: false },
      [
        'show false',
        'announce online',
        'post online false',
        'master true',
        'toast away_mode_deactivated',
      ],
    ],
    [
      'a refused status call rolls back',
      true,
      { master: true, statusFails: true },
      [
        'show true',
        'announce absent',
        'post absent false',
        'log Erro ao atualizar status:',
        'show false',
        'announce online',
        'toast error_updating_status',
      ],
    ],
  ])('%s', async (_name, away, options, expected) => {
    const { value, calls } = deps(options);
    await switchAwayMode(away, value);
    expect(calls).toEqual(expected);
  });
});
