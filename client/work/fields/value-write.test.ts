import { QueryClient } from '@tanstack/react-query';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeApi, failure } from '../dialog-test-kit';
import { asFieldDefinition, type FieldDefinition, type FieldValue } from './field-types';
import { writeFieldValue, type ValueChange } from './value-write';

const holder = vi.hoisted(() => ({ api: null as null | { client: Record<string, unknown> } }));
vi.mock('../../core/api/main-api-client', () => ({
  apiClient: new Proxy({}, { get: (_target, method: string) => holder.api?.client[method] }),
}));

const CARD = 5;

function definition(type: string, id = 30, sort = 2): FieldDefinition {
  const parsed = asFieldDefinition({ id, name: `F${String(id)}`, type, sort });
  if (!parsed) throw new Error('fixture');
  return parsed;
}

const flat = (id: number, sort: number, value: string) => ({
  name: `F${String(id)}`,
  type: 'text',
  value,
  input_card_id: id,
  sort,
});

function item(id: number) {
  return {
    id,
    uuid: `uuid-${String(id)}`,
    title: 'T',
    inputs: [flat(10, 1, 'a'), flat(40, 3, 'c')],
  };
}

const DETAIL = ['cardDataV2', 'uuid-5'];
const BOARD = ['environment-board', 12];
const COLUMN = ['pipeline-cards-by-column', 12, 1];
const PICKER = ['allCards', '1', ''];

function seed(queryClient: QueryClient) {
  queryClient.setQueryData(DETAIL, {
    card: { ...item(CARD), content_inputs: [{ id: 77, input_card_id: 10, content: 'a' }] },
  });
  queryClient.setQueryData(BOARD, {
    pipelines: [
      {
        id: 1,
        cards: {
          data: [
            { card_id: CARD, card: item(CARD) },
            { card_id: 6, card: item(6) },
          ],
        },
      },
    ],
  });
  queryClient.setQueryData(COLUMN, {
    pages: [
      {
        data: [
          { card_id: 6, card: item(6) },
          { card_id: CARD, card: item(CARD) },
        ],
      },
    ],
  });
  queryClient.setQueryData(PICKER, {
    pages: [{ data: [item(CARD)], next_page_url: null, current_page: 1 }],
    pageParams: [1],
  });
}

const allCaches = (queryClient: QueryClient) =>
  [DETAIL, BOARD, COLUMN, PICKER].map((key) => queryClient.getQueryData(key));

/** The flattened inputs of item 5 in every cache that holds it. */
function inputsEverywhere(queryClient: QueryClient): unknown[] {
  const detail = queryClient.getQueryData<{ card: { inputs: unknown } }>(DETAIL);
  const board = queryClient.getQueryData<{
    pipelines: { cards: { data: { card: { inputs: unknown } }[] } }[];
  }>(BOARD);
  const column = queryClient.getQueryData<{ pages: { data: { card: { inputs: unknown } }[] }[] }>(
    COLUMN,
  );
  const picker = queryClient.getQueryData<{ pages: { data: { inputs: unknown }[] }[] }>(PICKER);
  return [
    detail?.card.inputs,
    board?.pipelines[0]?.cards.data[0]?.card.inputs,
    column?.pages[0]?.data[1]?.card.inputs,
    picker?.pages[0]?.data[0]?.inputs,
  ];
}

let api: FakeApi;
let queryClient: QueryClient;

beforeEach(() => {
  api = new FakeApi();
  holder.api = api;
  queryClient = new QueryClient();
  seed(queryClient);
});

const value = (overrides: Partial<FieldValue> = {}): FieldValue => ({
  id: 0,
  input_card_id: 30,
  content: 'null',
  option_select_id: null,
  option_select: null,
  relation_card_id: null,
  relation_environment_id: null,
  relation_card: null,
  files: [],
  ...overrides,
});

describe('the value routine', () => {
  it('writes every copy of the item at once, inserting a new field in sort order', async () => {
    let release: (body: unknown) => void = () => undefined;
    api.on('PUT inputs/add-content', () => new Promise((resolve) => (release = resolve)));
    const editor: (FieldValue | undefined)[] = [];
    const written = writeFieldValue(
      {
        queryClient,
        cardId: CARD,
        definition: definition('text'),
        current: undefined,
        applyToEditor: (v) => editor.push(v),
      },
      { content: 'b' },
    );
    await vi.waitFor(() => {
      expect(api.calls).toHaveLength(1);
    });
    expect(
      inputsEverywhere(queryClient).map((inputs) =>
        (inputs as { value: string }[]).map((entry) => entry.value),
      ),
    ).toEqual(Array.from({ length: 4 }, () => ['a', 'b', 'c']));
    expect(editor.map((entry) => entry?.content)).toEqual(['b']);
    const other = queryClient.getQueryData<{
      pages: { data: { card: { inputs: unknown[] } }[] }[];
    }>(COLUMN);
    expect(other?.pages[0]?.data[0]?.card.inputs).toHaveLength(2);
    release({ content: { id: 91 } });
    expect((await written)?.id).toBe(91);
    const detail = queryClient.getQueryData<{
      card: { content_inputs: { id: number; input_card_id: number }[] };
    }>(DETAIL);
    expect(detail?.card.content_inputs.find((entry) => entry.input_card_id === 30)?.id).toBe(91);
  });

  it.each([
    ['a refused write', 'text', undefined, { content: 'b' }, 'PUT inputs/add-content'],
    [
      'a refused clear',
      'date',
      value({ id: 77, input_card_id: 10, content: '05/03/2024' }),
      { content: '' },
      'DELETE /inputs/delete-content/77',
    ],
  ])(
    'restores the editor and every cache after %s',
    async (_case, type, current, change, route) => {
      api.on(route, () => {
        throw failure(403);
      });
      const before = structuredClone(allCaches(queryClient));
      const editor: (FieldValue | undefined)[] = [];
      const fieldId = current?.input_card_id ?? 30;
      await expect(
        writeFieldValue(
          {
            queryClient,
            cardId: CARD,
            definition: definition(type, fieldId, 1),
            current,
            applyToEditor: (v) => editor.push(v),
          },
          change,
        ),
      ).rejects.toMatchObject({ status: 403 });
      expect(api.calls).toHaveLength(1);
      expect(allCaches(queryClient)).toEqual(before);
      expect(editor.at(-1)).toBe(current);
    },
  );
});

describe('what a change sends', () => {
  const cases: [
    string,
    string,
    FieldValue | undefined,
    ValueChange,
    string,
    Record<string, unknown> | null,
  ][] = [
    [
      'an emptied text',
      'text',
      value({ id: 4, content: 'x' }),
      { content: '' },
      'PUT inputs/add-content',
      { content: 'null', content_id: 4 },
    ],
    [
      'a number set to "undefined"',
      'number',
      undefined,
      { content: 'undefined' },
      'PUT inputs/add-content',
      { content: 'null', content_id: 0 },
    ],
    [
      'a link',
      'link',
      undefined,
      { content: 'https://a.test' },
      'PUT inputs/add-content',
      { content: 'https://a.test', option_select_id: null },
    ],
    [
      'a cleared date that has a value',
      'date',
      value({ id: 8, content: '05/03/2024' }),
      { content: '' },
      'DELETE /inputs/delete-content/8',
      null,
    ],
    [
      'a picked day',
      'date',
      value({ id: 8, content: '05/03/2024' }),
      { content: '06/03/2024' },
      'PUT inputs/add-content',
      { content: '06/03/2024', content_id: 8 },
    ],
    [
      'a chosen option',
      'select',
      undefined,
      { content: 'null', option: { id: 3, content: 'Won', color: '#0f0' } },
      'PUT inputs/add-content',
      { content: 'null', option_select_id: 3 },
    ],
    [
      'a removed chip',
      'select',
      value({ id: 9, option_select_id: 3 }),
      { content: 'null' },
      'DELETE /inputs/delete-content/9',
      null,
    ],
    [
      'a linked item',
      'relation',
      undefined,
      { content: 'null', relation: { cardId: 44, environmentId: 2, title: 'Lead', uuid: 'u' } },
      'PUT inputs/add-content',
      { relation_card_id: 44, relation_environment_id: 2 },
    ],
  ];

  it.each(cases)('%s', async (_case, type, current, change, route, body) => {
    api.on(route, {});
    await writeFieldValue(
      { queryClient, cardId: CARD, definition: definition(type), current },
      change,
    );
    expect(api.calls.map((call) => `${call.method} ${call.url}`)).toEqual([route]);
    if (body)
      expect(api.calls[0]?.body).toMatchObject({ ...body, card_id: CARD, input_card_id: 30 });
  });

  it.each([
    ['an emptied date that never had a value', definition('date'), CARD, { content: '' }],
    ['a field without a positive id', { ...definition('text'), id: 0 }, CARD, { content: 'x' }],
    ['an item that is still a placeholder', definition('text'), 0.42, { content: 'x' }],
  ])('sends nothing for %s', async (_case, field, cardId, change) => {
    const before = structuredClone(allCaches(queryClient));
    await writeFieldValue({ queryClient, cardId, definition: field, current: undefined }, change);
    expect(api.calls).toEqual([]);
    expect(allCaches(queryClient)).toEqual(before);
  });
});
