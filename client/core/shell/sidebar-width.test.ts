import { describe, expect, it } from 'vitest';
import {
  beginDrag,
  endDrag,
  moveDrag,
  SIDEBAR_DEFAULT_WIDTH,
  storedSidebarWidth,
  type SidebarSize,
} from './sidebar-width';

const OPEN: SidebarSize = { width: 272, collapsed: false };

/** Presses at x = 1000 and moves the pointer through `path`, returning how the press ends. */
function drag(start: SidebarSize, path: readonly number[]) {
  let state = beginDrag(1000, start);
  for (const x of path) state = moveDrag(state, x);
  return { during: state.current, end: endDrag(state) };
}

describe('the stored sidebar width', () => {
  it.each([
    [null, SIDEBAR_DEFAULT_WIDTH],
    ['', SIDEBAR_DEFAULT_WIDTH],
    ['abc', SIDEBAR_DEFAULT_WIDTH],
    ['500', SIDEBAR_DEFAULT_WIDTH],
    ['169', SIDEBAR_DEFAULT_WIDTH],
    ['170', 170],
    ['300', 300],
    ['322', 322],
    ['323', SIDEBAR_DEFAULT_WIDTH],
  ])('%j gives %i', (raw, width) => {
    expect(storedSidebarWidth(raw)).toBe(width);
  });
});

describe('dragging the sidebar edge', () => {
  it.each<[string, number, number[], { kind: string; width?: number }]>([
    // [case, start width, pointer path, result]
    ['a drag to 150 collapses and stores nothing', 272, [990, 878], { kind: 'collapse' }],
    ['a drag to 400 stores 322', 272, [1010, 1128], { kind: 'store', width: 322 }],
    ['a drag to 200 stores 200', 272, [990, 928], { kind: 'store', width: 200 }],
    ['a drag to exactly 170 stays open', 272, [900, 898], { kind: 'store', width: 170 }],
    ['dragged under 170 and back over it reopens', 272, [850, 1000], { kind: 'store', width: 272 }],
    ['3 pixels of movement is a press: it toggles', 272, [1003, 997], { kind: 'toggle' }],
    ['a press without movement toggles', 272, [], { kind: 'toggle' }],
  ])('%s', (_case, width, path, expected) => {
    const { end } = drag({ width, collapsed: false }, path);
    expect(end.kind).toBe(expected.kind);
    if (end.kind === 'store') expect(end.size).toEqual({ width: expected.width, collapsed: false });
    if (end.kind === 'collapse') expect(end.size.collapsed).toBe(true);
  });

  it('keeps the width from before the drag while collapsed, for reopening', () => {
    const { end } = drag(OPEN, [990, 700]);
    expect(end).toEqual({ kind: 'collapse', size: { width: 272, collapsed: true } });
  });

  it('any press while collapsed toggles, however far it moves', () => {
    const { during, end } = drag({ width: 240, collapsed: true }, [1100, 1200]);
    expect(during).toEqual({ width: 240, collapsed: true });
    expect(end).toEqual({ kind: 'toggle' });
  });

  it('follows the pointer once past the threshold, capped at 322', () => {
    expect(drag(OPEN, [1004]).during).toEqual({ width: 276, collapsed: false });
    expect(drag(OPEN, [1080]).during).toEqual({ width: 322, collapsed: false });
  });
});
