import { describe, expect, it } from 'vitest';
import { listDropIndex, type ListDropTarget } from './list-drop';

const three = ['a', 'b', 'c'];
const row = (id: string): ListDropTarget => ({ kind: 'row', id });

describe('listDropIndex', () => {
  it.each([
    // From another section the index is the target row's index in that section.
    {
      name: 'other section, on a row',
      ids: three,
      dragged: 'x',
      same: false,
      target: row('b'),
      index: 1,
    },
    {
      name: 'other section, end of 3 rows',
      ids: three,
      dragged: 'x',
      same: false,
      target: { kind: 'end' } as const,
      index: 3,
    },
    {
      name: 'same section, end of 3 rows',
      ids: three,
      dragged: 'b',
      same: true,
      target: { kind: 'end' } as const,
      index: 2,
    },
    {
      name: 'start',
      ids: three,
      dragged: 'c',
      same: true,
      target: { kind: 'start' } as const,
      index: 0,
    },
    // Within a section: on a row below it lands just after it, on a row above it takes its place.
    {
      name: 'same section, on a row below',
      ids: three,
      dragged: 'a',
      same: true,
      target: row('c'),
      index: 2,
    },
    {
      name: 'same section, on the next row',
      ids: three,
      dragged: 'a',
      same: true,
      target: row('b'),
      index: 1,
    },
    {
      name: 'same section, on a row above',
      ids: three,
      dragged: 'c',
      same: true,
      target: row('a'),
      index: 0,
    },
    {
      name: 'on itself keeps its index',
      ids: three,
      dragged: 'b',
      same: true,
      target: row('b'),
      index: 1,
    },
    {
      name: 'an unknown row goes last',
      ids: three,
      dragged: 'x',
      same: false,
      target: row('zz'),
      index: 3,
    },
    {
      name: 'empty section',
      ids: [],
      dragged: 'x',
      same: false,
      target: { kind: 'end' } as const,
      index: 0,
    },
  ])('$name → $index', ({ ids, dragged, same, target, index }) => {
    expect(listDropIndex({ targetIds: ids, draggedId: dragged, sameSection: same, target })).toBe(
      index,
    );
  });
});
