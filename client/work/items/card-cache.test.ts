import { describe, expect, it } from 'vitest';
import { allCardsKey, environmentBoardKey } from '../work-keys';
import {
  cachedCard,
  patchCardEverywhere,
  removePlacement,
  insertPlacement,
  writeCard,
} from './card-cache';
import {
  ENVIRONMENT,
  freshClient,
  pivot,
  sectionState,
  seedDetail,
  seedSection,
  uuidOf,
} from './card-test-kit';
import { insertIntoPages, isSameItem } from './card-pages';

function seedEverywhere() {
  const queryClient = freshClient();
  seedSection(queryClient, 9, [[1, 2], [3]]);
  seedSection(queryClient, 10, [[4]]);
  seedDetail(queryClient, 3);
  queryClient.setQueryData(environmentBoardKey(ENVIRONMENT), {
    pipelines: [{ id: 9, cards: { data: [pivot(3, 9)], total: 3 } }],
  });
  queryClient.setQueryData(allCardsKey(1, ''), {
    pages: [{ data: [{ id: 3, uuid: uuidOf(3), title: 'item 3' }], next_page_url: null }],
  });
  return queryClient;
}

const titlesOf3 = (queryClient: ReturnType<typeof freshClient>) => [
  cachedCard(queryClient, 3)?.title,
  (queryClient.getQueryData(['cardDataV2', uuidOf(3)]) as { card: { title: string } }).card.title,
  (
    queryClient.getQueryData(environmentBoardKey(ENVIRONMENT)) as {
      pipelines: { cards: { data: { card: { title: string } }[] } }[];
    }
  ).pipelines[0]?.cards.data[0]?.card.title,
  (queryClient.getQueryData(allCardsKey(1, '')) as { pages: { data: { title: string }[] }[] })
    .pages[0]?.data[0]?.title,
];

describe('patchCardEverywhere', () => {
  it.each([
    ['id', 3],
    ['id as text', '3'],
    ['uuid', uuidOf(3)],
  ])('reaches every cache holding the item by %s', (_name, target) => {
    const queryClient = seedEverywhere();
    const keys = patchCardEverywhere(queryClient, target, { title: 'renamed' });
    expect(keys.map((key) => key[0]).sort()).toEqual([
      'allCards',
      'cardDataV2',
      'environment-board',
      'pipeline-cards-by-column',
    ]);
    expect(titlesOf3(queryClient)).toEqual(['renamed', 'renamed', 'renamed', 'renamed']);
    expect(cachedCard(queryClient, 1)?.title).toBe('item 1');
  });

  it('never matches a placement by its own id (a placement id may equal another item id)', () => {
    expect(isSameItem(pivot(3, 9), 103)).toBe(false);
    expect(isSameItem(pivot(3, 9), 3)).toBe(true);
    expect(isSameItem({ id: 103 }, 103)).toBe(true);
  });
});

describe('writeCard', () => {
  it('puts every touched cache back when the request fails', async () => {
    const queryClient = seedEverywhere();
    const failure = new Error('refused');
    await expect(
      writeCard(
        queryClient,
        3,
        [],
        () => {
          patchCardEverywhere(queryClient, 3, { title: 'optimistic' });
          removePlacement(queryClient, 1, 9);
        },
        () => Promise.reject(failure),
      ),
    ).rejects.toBe(failure);
    expect(titlesOf3(queryClient)).toEqual(['item 3', 'item 3', 'item 3', 'item 3']);
    expect(sectionState(queryClient, 9)).toEqual({ pages: [[1, 2], [3]], totals: [3, 3] });
  });

  it('keeps the write when the request succeeds', async () => {
    const queryClient = seedEverywhere();
    await writeCard(
      queryClient,
      3,
      [],
      () => patchCardEverywhere(queryClient, 3, { title: 'kept' }),
      () => Promise.resolve('ok'),
    );
    expect(titlesOf3(queryClient)).toEqual(['kept', 'kept', 'kept', 'kept']);
  });
});

describe('section pages', () => {
  it.each([
    { name: 'top of the first page', at: 'top' as const, pages: [[5, 1, 2], [3]] },
    {
      name: 'end of the last page',
      at: 'end' as const,
      pages: [
        [1, 2],
        [3, 5],
      ],
    },
    { name: 'inside the first page', at: 1, pages: [[1, 5, 2], [3]] },
    {
      name: 'start of the second page',
      at: 2,
      pages: [
        [1, 2],
        [5, 3],
      ],
    },
    {
      name: 'beyond the end',
      at: 40,
      pages: [
        [1, 2],
        [3, 5],
      ],
    },
  ])('inserted at the $name, the receiving page one longer', ({ at, pages }) => {
    const queryClient = freshClient();
    seedSection(queryClient, 9, [[1, 2], [3]], 7);
    insertPlacement(queryClient, ENVIRONMENT, 9, pivot(5, 9), at);
    expect(sectionState(queryClient, 9)).toEqual({ pages, totals: [8, 8] });
  });

  it('is not inserted twice, and another section is left alone', () => {
    const queryClient = freshClient();
    seedSection(queryClient, 9, [[1, 2], [3]]);
    seedSection(queryClient, 10, [[4]]);
    insertPlacement(queryClient, ENVIRONMENT, 9, pivot(2, 9), 'top');
    expect(sectionState(queryClient, 9)).toEqual({ pages: [[1, 2], [3]], totals: [3, 3] });
    expect(sectionState(queryClient, 10)).toEqual({ pages: [[4]], totals: [1] });
  });

  it('a removal lowers the total, never below 0', () => {
    const queryClient = freshClient();
    seedSection(queryClient, 9, [[1, 2], [3]], 0);
    expect(removePlacement(queryClient, 2, 9)).toBe(1);
    expect(sectionState(queryClient, 9)).toEqual({ pages: [[1], [3]], totals: [0, 0] });
    expect(removePlacement(queryClient, 2, 9)).toBe(0);
  });

  it('inserts into a lone page as well', () => {
    const page = { data: [pivot(1, 9)], total: 1 };
    expect(insertIntoPages(page, pivot(2, 9), 'top')).toMatchObject({
      data: [{ card_id: 2 }, { card_id: 1 }],
      total: 2,
    });
  });
});
