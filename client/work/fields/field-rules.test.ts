import { describe, expect, it } from 'vitest';
import { cardFaceFields, CHIP_GREY } from './card-face';
import { dayContent, displayStoredDate, momentContent } from './field-dates';
import {
  asFieldDefinition,
  asFieldDefinitions,
  asFieldValue,
  normaliseColor,
  normaliseFieldType,
  relationColor,
  type FieldDefinition,
} from './field-types';
import { phoneInputValue, phoneSave, whatsappChatLink } from './phone-rule';

describe('field types', () => {
  it.each([
    ['text', 'text'],
    ['datetime', 'datetime-local'],
    [' DateTime ', 'datetime-local'],
    ['site', 'link'],
    ['Website', 'link'],
    ['relatition', 'relation'],
    ['currency', 'currency'],
    [null, ''],
  ])('%s reads as %s', (stored, type) => {
    expect(normaliseFieldType(stored)).toBe(type);
  });

  it('reads definitions from {inputs}, dropping entries without a positive id', () => {
    const list = asFieldDefinitions({
      inputs: [
        {
          id: 3,
          name: 'Fase',
          type: 'select',
          option_selects: [{ id: 9, content: 'A', color: '#ABC' }],
        },
        { id: 0, name: 'bad' },
        { id: 'x', name: 'bad' },
        { id: 4, name: 'Quando', type: 'datetime', view_option: 'ONLY_DETAIL', hide: '1' },
      ],
    });
    expect(list.map((definition) => [definition.id, definition.type])).toEqual([
      [3, 'select'],
      [4, 'datetime-local'],
    ]);
    expect(list[0]?.option_selects[0]).toEqual({
      id: 9,
      content: 'A',
      color: '#aabbcc',
      input_card_id: 3,
    });
    expect(list[0]?.view_option).toBe('BOTH');
    expect(list[1]?.hide).toBe(1);
    expect(list[1]?.view_option).toBe('ONLY_DETAIL');
  });

  it('reads a value whose content is missing as "null" and needs a field id', () => {
    expect(asFieldValue({ id: 2, input_card_id: 5, content: null })?.content).toBe('null');
    expect(asFieldValue({ id: 2, input_card_id: 0, content: 'x' })).toBeNull();
  });
});

describe('colours', () => {
  it.each([
    ['#abc', '#aabbcc'],
    ['#ABC', '#aabbcc'],
    ['#A1B2C3', '#a1b2c3'],
    [' #123456 ', '#123456'],
    ['red', undefined],
    ['#abcd', undefined],
    ['abc', undefined],
    ['#ggg', undefined],
    [12, undefined],
  ])('%s is %s', (color, expected) => {
    expect(normaliseColor(color)).toBe(expected);
  });

  it.each([
    ['Alpha', '#3B82F6'],
    ['beta', '#10B981'],
    ['Item', '#10B981'],
    ['zeta', '#34D399'],
    ['Ótimo', '#D1D5DB'],
    ['9 lives', '#D1D5DB'],
    ['', '#D1D5DB'],
  ])('a relation titled %s is drawn %s', (title, color) => {
    expect(relationColor(title)).toBe(color);
  });
});

describe('date display', () => {
  it.each([
    ['2024-03-05 00:00:00', false, '05/03/2024'],
    ['05/03/2024', false, '05/03/2024'],
    ['05/03/2024 14:30:00', true, '05/03/2024 14:30'],
    ['05/03/2024 14:30', true, '05/03/2024 14:30'],
    ['2024-03-05', false, '05/03/2024'],
    ['2024-03-05T09:15:00', true, '05/03/2024 09:15'],
  ])('%s shows as %s', (stored, withTime, shown) => {
    const display = displayStoredDate(stored, withTime);
    expect(display.kind).toBe('date');
    expect(display.kind === 'date' && display.text).toBe(shown);
  });

  it('reads 05/03/2024 day first: the fifth of March', () => {
    const display = displayStoredDate('05/03/2024', false);
    expect(display.kind === 'date' && [display.date.getDate(), display.date.getMonth()]).toEqual([
      5, 2,
    ]);
  });

  it.each([
    ['31/02/2024', 'invalid'],
    ['2024-02-30 00:00:00', 'invalid'],
    ['05/03/2024 extra', 'invalid'],
    ['tomorrow', 'invalid'],
    ['', 'empty'],
    ['null', 'empty'],
    [null, 'empty'],
    ['   ', 'empty'],
  ])('%s is %s', (stored, kind) => {
    expect(displayStoredDate(stored, false).kind).toBe(kind);
  });

  it('stores a picked day and a day with time in the field forms', () => {
    const day = new Date(2024, 2, 5, 17, 45);
    expect(dayContent(day)).toBe('05/03/2024');
    expect(momentContent(day, '09:07')).toBe('05/03/2024 09:07:00');
    expect(momentContent(day, '25:00')).toBeNull();
  });
});

function definition(overrides: Partial<Record<string, unknown>>): FieldDefinition {
  const parsed = asFieldDefinition({ id: 1, name: 'f', type: 'text', ...overrides });
  if (!parsed) throw new Error('fixture');
  return parsed;
}

describe('card face', () => {
  const names = (
    inputs: unknown[],
    definitions: FieldDefinition[] = [],
    on?: (key: string) => boolean,
  ) => cardFaceFields(inputs, definitions, on).map((field) => field.name);

  it('sorts by sort, then type, then name, then position', () => {
    expect(
      names([
        { input_card_id: 1, name: 'z-last', type: 'text', value: 'a', sort: 9 },
        { input_card_id: 2, name: 'relation', type: 'relation', value: 'Bob', sort: 1 },
        { input_card_id: 3, name: 'number', type: 'number', value: '4', sort: 1 },
        { input_card_id: 4, name: 'b-text', type: 'text', value: 'x', sort: 1 },
        { input_card_id: 5, name: 'a-text', type: 'text', value: 'y', sort: 1 },
        { input_card_id: 6, name: 'input_sort', type: 'text', value: 'y', input_sort: 0 },
      ]),
    ).toEqual(['input_sort', 'a-text', 'b-text', 'number', 'relation', 'z-last']);
  });

  it('falls back to the field id, then to 10000 plus the position, for the order', () => {
    expect(
      names([
        { name: 'no-id', type: 'text', value: 'a' },
        { input_card_id: 20, name: 'id-20', type: 'text', value: 'a' },
        { input_card_id: 7, name: 'id-7', type: 'text', value: 'a' },
      ]),
    ).toEqual(['id-7', 'id-20', 'no-id']);
  });

  it('merges entries of one field, the later winning', () => {
    const fields = cardFaceFields([
      { name: 'Cidade ', type: 'text', value: 'Rio' },
      { name: 'cidade', type: 'text', value: 'Recife' },
      { input_card_id: 4, name: 'Fase', type: 'text', value: 'old' },
      { input_id: 4, name: 'Fase', type: 'text', value: 'new' },
    ]);
    expect(fields.map((field) => field.text)).toEqual(['new', 'Recife']);
  });

  it.each([
    ['hidden entry', [{ input_card_id: 1, name: 'x', type: 'text', value: 'v', hide: 1 }], []],
    [
      'hidden definition',
      [{ input_card_id: 1, name: 'x', type: 'text', value: 'v' }],
      [definition({ hide: 1 })],
    ],
    [
      'detail only',
      [{ input_card_id: 1, name: 'x', type: 'text', value: 'v' }],
      [definition({ view_option: 'ONLY_DETAIL' })],
    ],
    ['file', [{ input_card_id: 1, name: 'x', type: 'file', value: 'a.pdf' }], []],
    ['empty value', [{ input_card_id: 1, name: 'x', type: 'text', value: '' }], []],
    ['"null" value', [{ input_card_id: 1, name: 'x', type: 'text', value: 'null' }], []],
  ])('leaves out a %s', (_case, inputs, definitions) => {
    expect(cardFaceFields(inputs, definitions)).toEqual([]);
  });

  it('keeps a card-only field and leaves out a switched-off column', () => {
    const inputs = [
      { input_card_id: 1, name: 'one', type: 'text', value: 'v' },
      { input_card_id: 2, name: 'two', type: 'text', value: 'v' },
    ];
    expect(
      names(inputs, [definition({ view_option: 'ONLY_CARD' })], (key) => key !== 'input_2'),
    ).toEqual(['one']);
  });

  it('shows chips in their colour or grey, dates as stored, and cuts other text at 30', () => {
    const long = 'x'.repeat(40);
    const fields = cardFaceFields([
      { input_card_id: 1, name: 'a', type: 'select', value: 'Won', color: '#0F0', sort: 1 },
      { input_card_id: 2, name: 'b', type: 'select', value: 'Lost', color: 'green', sort: 2 },
      { input_card_id: 3, name: 'c', type: 'relation', value: 'Carlos', sort: 3 },
      { input_card_id: 4, name: 'd', type: 'datetime', value: '05/03/2024 10:00:00', sort: 4 },
      { input_card_id: 5, name: 'e', type: 'text', value: long, sort: 5 },
    ]);
    expect(fields.map((field) => [field.chip, field.color, field.text])).toEqual([
      [true, '#00ff00', 'Won'],
      [true, CHIP_GREY, 'Lost'],
      [true, '#6366F1', 'Carlos'],
      [false, undefined, '05/03/2024 10:00:00'],
      [false, undefined, 'x'.repeat(30)],
    ]);
  });
});

describe('phone rule', () => {
  it.each([
    ['+55 (11) 98765-4321', { save: true, stored: '5511987654321' }],
    ['1198765432', { save: true, stored: '1198765432' }],
    ['123456789', { save: false }],
    ['+1 234', { save: false }],
    ['', { save: true, stored: '' }],
    [undefined, { save: true, stored: '' }],
  ])('%s leads to %j', (typed, decision) => {
    expect(phoneSave(typed)).toEqual(decision);
  });

  it('shows the stored digits with a leading +', () => {
    expect(phoneInputValue('5511987654321')).toBe('+5511987654321');
    expect(phoneInputValue('')).toBe('');
  });

  it.each([
    ['5511987654321', false, 'https://wa.me/5511987654321'],
    ['5511987654321', true, null],
    ['123456789', false, null],
  ])('%s with a connected number %s links to %s', (stored, connected, link) => {
    expect(whatsappChatLink(stored, connected)).toBe(link);
  });
});
