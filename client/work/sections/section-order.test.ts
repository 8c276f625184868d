import { arrayMove } from '@dnd-kit/sortable';
import { describe, expect, it } from 'vitest';
import { boardSections, moveSection, sectionMoveIndex } from './section-order';
import type { Pipeline } from './section-types';

const section = (id: number, name: string, sort: number, hide = 0): Pipeline => ({
  id,
  name,
  sort,
  hide,
  color: '#3b82f6',
  photo: '',
  only_responsable_card: 0,
  column_order: [],
  environment_id: 1,
  enterprise_id: 1,
});

// A, H (hidden), B, C in that order, stored with sorts that are not their indexes.
const A = section(1, 'A', 10);
const H = section(2, 'H', 20, 1);
const B = section(3, 'B', 30);
const C = section(4, 'C', 40);
const ALL = [C, A, B, H];

const names = (list: readonly Pipeline[]) => list.map((entry) => entry.name);
const byName = (name: string) => ALL.find((entry) => entry.name === name) as Pipeline;

/** Drags `name` from its shown column to the shown column `to`, as the board does. */
function drag(name: string, to: number) {
  const shown = boardSections(ALL);
  const from = shown.findIndex((entry) => entry.name === name);
  return arrayMove(shown, from, to).map((entry) => entry.id);
}

describe('the board shows', () => {
  it('sections by sort, hidden ones left out', () => {
    expect(names(boardSections(ALL))).toEqual(['A', 'B', 'C']);
  });
});

describe('the index sent for a dragged column', () => {
  it.each([
    ['A behind C', 'A', 2, 3, ['H', 'B', 'C', 'A']],
    ['C before A', 'C', 0, 0, ['C', 'A', 'H', 'B']],
    ['B before A', 'B', 0, 0, ['B', 'A', 'H', 'C']],
    ['A behind B: B takes the first slot, A the one after H', 'A', 1, 2, ['H', 'B', 'A', 'C']],
    ['C before B: C takes the slot after H', 'C', 1, 2, ['A', 'H', 'C', 'B']],
    ['A dropped where it was', 'A', 0, 0, ['A', 'H', 'B', 'C']],
  ])('%s', (_case, moved, to, expectedIndex, expectedOrder) => {
    const index = sectionMoveIndex(ALL, drag(moved, to), byName(moved).id);
    expect(index).toBe(expectedIndex);
    const after = moveSection(ALL, byName(moved).id, index);
    expect(names(after)).toEqual(expectedOrder);
    expect(after.map((entry) => entry.sort)).toEqual([0, 1, 2, 3]);
    // The shown columns end in the order the user dropped them.
    expect(boardSections(after).map((entry) => entry.id)).toEqual(drag(moved, to));
  });

  it.each([
    ['no list', null],
    ['an empty list', []],
  ])('with %s at hand is the position among the shown columns', (_case, list) => {
    expect(sectionMoveIndex(list, [3, 4, 1], 1)).toBe(2);
  });

  it('is -1 for a section that is not shown', () => {
    expect(sectionMoveIndex(ALL, [1, 3, 4], 2)).toBe(-1);
  });
});

describe('moving a section in the cache', () => {
  it.each([
    ['past the end', 99, ['H', 'B', 'C', 'A']],
    ['before the start', -5, ['A', 'H', 'B', 'C']],
  ])('clamps an index %s', (_case, index, expected) => {
    expect(names(moveSection(ALL, A.id, index))).toEqual(expected);
  });

  it('renumbers and keeps the list for an unknown section', () => {
    const after = moveSection(ALL, 99, 0);
    expect(names(after)).toEqual(['A', 'H', 'B', 'C']);
    expect(after.map((entry) => entry.sort)).toEqual([0, 1, 2, 3]);
  });
});
