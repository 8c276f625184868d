import { describe, expect, it } from 'vitest';
import { dropIndex, PlaceholderMoves, type DropInput } from './card-drop';

const COLUMN = ['a', 'b', 'c'];

describe('dropIndex', () => {
  const cases: (DropInput & { name: string; expected: number | null })[] = [
    {
      name: 'the gap below the dragged item itself keeps its place',
      column: COLUMN,
      draggedId: 'b',
      sameColumn: true,
      target: { kind: 'gap', index: 2 },
      expected: 1,
    },
    {
      name: 'the gap above the dragged item itself keeps its place',
      column: COLUMN,
      draggedId: 'b',
      sameColumn: true,
      target: { kind: 'gap', index: 1 },
      expected: 1,
    },
    {
      name: 'a gap below, same column, is lowered by one',
      column: COLUMN,
      draggedId: 'a',
      sameColumn: true,
      target: { kind: 'gap', index: 3 },
      expected: 2,
    },
    {
      name: 'a gap from another column is taken as is',
      column: COLUMN,
      draggedId: 'x',
      sameColumn: false,
      target: { kind: 'gap', index: 1 },
      expected: 1,
    },
    {
      name: 'bottom zone from another column: the loaded length',
      column: COLUMN,
      draggedId: 'x',
      sameColumn: false,
      target: { kind: 'bottom' },
      expected: 3,
    },
    {
      name: 'bottom zone of its own column: the length without it',
      column: COLUMN,
      draggedId: 'a',
      sameColumn: true,
      target: { kind: 'bottom' },
      expected: 2,
    },
    ...(['top', 'empty', 'header'] as const).map((kind) => ({
      name: `${kind} gives 0`,
      column: COLUMN,
      draggedId: 'c',
      sameColumn: true,
      target: { kind },
      expected: 0,
    })),
    {
      name: 'dropped on an item below in its own column lands just after it',
      column: ['a', 'b', 'c', 'd'],
      draggedId: 'a',
      sameColumn: true,
      target: { kind: 'item', itemId: 'c' },
      expected: 2,
    },
    {
      name: 'dropped on an item above in its own column takes its place',
      column: ['a', 'b', 'c', 'd'],
      draggedId: 'd',
      sameColumn: true,
      target: { kind: 'item', itemId: 'b' },
      expected: 1,
    },
    {
      name: 'dropped on an item of another column takes its index',
      column: COLUMN,
      draggedId: 'x',
      sameColumn: false,
      target: { kind: 'item', itemId: 'c' },
      expected: 2,
    },
    {
      name: 'dropped on an item the column does not hold cancels',
      column: COLUMN,
      draggedId: 'x',
      sameColumn: false,
      target: { kind: 'item', itemId: 'zz' },
      expected: null,
    },
    {
      name: 'dropped on itself keeps its index',
      column: COLUMN,
      draggedId: 'c',
      sameColumn: true,
      target: { kind: 'self' },
      expected: 2,
    },
    {
      name: 'a gap beyond the end is clamped',
      column: COLUMN,
      draggedId: 'x',
      sameColumn: false,
      target: { kind: 'gap', index: 9 },
      expected: 3,
    },
    {
      name: 'a negative gap is clamped',
      column: COLUMN,
      draggedId: 'x',
      sameColumn: false,
      target: { kind: 'gap', index: -2 },
      expected: 0,
    },
    {
      name: 'an empty column takes it at 0 from the bottom zone too',
      column: [],
      draggedId: 'x',
      sameColumn: false,
      target: { kind: 'bottom' },
      expected: 0,
    },
  ];

  it.each(cases)('$name', ({ expected, ...input }) => {
    expect(dropIndex(input)).toBe(expected);
  });
});

describe('PlaceholderMoves', () => {
  it('keeps the latest move of each placeholder until it is taken once', () => {
    const moves = new PlaceholderMoves();
    moves.remember(0.5, { sectionId: 1, index: 0 });
    moves.remember(0.5, { sectionId: 2, index: 3 });
    moves.remember(0.7, { sectionId: 1, index: 1 });
    expect(moves.take('0.5')).toEqual({ sectionId: 2, index: 3 });
    expect(moves.take(0.5)).toBeUndefined();
    moves.forget(0.7);
    expect(moves.take(0.7)).toBeUndefined();
  });
});
