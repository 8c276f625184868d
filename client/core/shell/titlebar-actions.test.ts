import { describe, expect, it } from 'vitest';
import { historyStep, navEnabledFromHistory, titlebarAction } from './titlebar-actions';

describe('title-bar actions', () => {
  it.each<[unknown, string | null, number | null]>([
    ['toggle-sidebar', 'toggle-sidebar', null],
    ['back', 'back', -1],
    ['forward', 'forward', 1],
    ['Back', null, null],
    ['', null, null],
    [{ action: 'back' }, null, null],
  ])('%j', (payload, action, step) => {
    const parsed = titlebarAction(payload);
    expect(parsed).toBe(action);
    if (parsed !== null) expect(historyStep(parsed)).toBe(step);
  });
});

describe('history buttons from the browser history', () => {
  it.each<[string, unknown, number, { back: boolean; forward: boolean }]>([
    ['the only entry', { idx: 0 }, 1, { back: false, forward: false }],
    ['the last of three', { idx: 2 }, 3, { back: true, forward: false }],
    ['the middle of three', { idx: 1 }, 3, { back: true, forward: true }],
    ['the first of two, after going back', { idx: 0 }, 2, { back: false, forward: true }],
    ['an entry the router did not write', null, 2, { back: false, forward: true }],
    ['a malformed index', { idx: '2' }, 3, { back: false, forward: true }],
  ])('%s', (_name, state, length, expected) => {
    expect(navEnabledFromHistory({ state, length })).toEqual(expected);
  });
});
