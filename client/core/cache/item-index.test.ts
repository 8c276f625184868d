import { describe, expect, it } from 'vitest';
import { ItemIndex, itemIdOf, itemIdsOf, type ItemIndexKind } from './item-index';
import { createQueryClient } from './query-client';

describe('itemIdOf', () => {
  it.each([
    [{ card_id: 5, id: 9 }, '5'],
    [{ id: 9 }, '9'],
    [{ card: { id: 'c-3' } }, 'c-3'],
    [{ name: 'no id' }, undefined],
    [null, undefined],
  ])('%j → %j', (item, expected) => {
    expect(itemIdOf(item)).toBe(expected);
  });
});

describe('itemIdsOf', () => {
  const cases: { name: string; kind: ItemIndexKind; data: unknown; ids: string[] }[] = [
    {
      name: 'board with pipelines and paged cards',
      kind: 'environment-board',
      data: {
        pipelines: [{ cards: { data: [{ id: 1 }, { card_id: 2 }] } }, { cards: [{ id: 3 }] }],
      },
      ids: ['1', '2', '3'],
    },
    {
      name: 'board with columns',
      kind: 'environment-board',
      data: { columns: [{ cards: [{ id: 4 }] }] },
      ids: ['4'],
    },
    {
      name: 'board that is the column array itself',
      kind: 'environment-board',
      data: [{ cards: { data: [{ card: { id: 5 } }] } }],
      ids: ['5'],
    },
    {
      name: 'column pages holding cards',
      kind: 'pipeline-cards-by-column',
      data: { pages: [{ cards: [{ id: 6 }] }, { data: [{ id: 7 }] }] },
      ids: ['6', '7'],
    },
    {
      name: 'pipelines-cards pages',
      kind: 'pipelines-cards',
      data: { pages: [{ data: [{ card_id: 8 }, { id: 8 }] }] },
      ids: ['8'],
    },
    { name: 'item detail', kind: 'cardDataV2', data: { card: { id: 9 } }, ids: ['9'] },
    { name: 'unexpected shapes hold nothing', kind: 'environment-board', data: 'x', ids: [] },
  ];

  it.each(cases)('$name', ({ kind, data, ids }) => {
    expect([...itemIdsOf(kind, data)].sort()).toEqual(ids);
  });
});

describe('ItemIndex', () => {
  it('is built from what the cache holds and follows writes and removals', () => {
    const queryClient = createQueryClient();
    queryClient.setQueryData(['environment-board', 'env-a'], {
      pipelines: [{ cards: [{ id: 1 }] }],
    });
    const index = new ItemIndex(queryClient.getQueryCache());
    const stop = index.start();

    expect(index.entriesFor(1, 'environment-board')).toEqual([['environment-board', 'env-a']]);

    queryClient.setQueryData(['pipelines-cards', 'env-a', 'col-1'], {
      pages: [{ cards: [{ id: 1 }, { id: 2 }] }],
    });
    queryClient.setQueryData(['cardDataV2', 1], { card: { id: 1 } });
    queryClient.setQueryData(['enterprises', 1], [{ id: 1 }]);
    expect(index.entriesFor('1', 'pipelines-cards')).toEqual([
      ['pipelines-cards', 'env-a', 'col-1'],
    ]);
    expect(index.entriesFor(1, 'cardDataV2')).toEqual([['cardDataV2', 1]]);
    expect(index.entriesFor(2, 'environment-board')).toEqual([]);

    // The item moves out of the board: the index follows the new contents.
    queryClient.setQueryData(['environment-board', 'env-a'], {
      pipelines: [{ cards: [{ id: 2 }] }],
    });
    expect(index.entriesFor(1, 'environment-board')).toEqual([]);
    expect(index.entriesFor(2, 'environment-board')).toEqual([['environment-board', 'env-a']]);

    queryClient.removeQueries({ queryKey: ['pipelines-cards'] });
    expect(index.entriesFor(1, 'pipelines-cards')).toEqual([]);
    stop();
  });
});
