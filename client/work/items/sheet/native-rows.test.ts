import { describe, expect, it } from 'vitest';
import { asEnvironment, type Environment } from '../../environments/environment-types';
import { asFieldDefinition, type FieldDefinition, type FieldValue } from '../../fields/field-types';
import { detailFields, isOverdue, shownInDetail } from './native-rows';

const environment = asEnvironment({
  id: 5,
  uuid: 'e5',
  name: 'Vendas',
  fields: {
    native_fields: [
      { key: 'email', view_option: 'CARD' },
      { key: 'phone', view_option: 'NONE' },
      { key: 'due_date', view_option: 'DETAIL' },
    ],
    custom_fields: [{ key: '3', view_option: 'CARD' }],
  },
}) as Environment;

const field = (id: number, sort: number, extra: Record<string, unknown> = {}): FieldDefinition =>
  asFieldDefinition({
    id,
    name: `F${String(id)}`,
    type: 'text',
    sort,
    ...extra,
  }) as FieldDefinition;

const value = (fieldId: number, content: string): FieldValue => ({
  id: fieldId * 10,
  input_card_id: fieldId,
  content,
  option_select_id: null,
  option_select: null,
  relation_card_id: null,
  relation_environment_id: null,
  relation_card: null,
  files: [],
});

describe('native rows', () => {
  it.each([
    ['email', false],
    ['phone', false],
    ['date', true],
    ['description', true],
    ['tags', true],
  ])('%s shows in the detail: %s', (key, shown) => {
    expect(shownInDetail(environment, key)).toBe(shown);
    expect(shownInDetail(null, key)).toBe(true);
  });
});

describe('custom fields of the detail', () => {
  const definitions = [
    field(1, 2),
    field(2, 1),
    field(3, 0),
    field(4, 0, { hide: 1 }),
    field(5, 3, { view_option: 'ONLY_CARD' }),
    field(6, 3, { view_option: 'ONLY_DETAIL' }),
  ];
  const values = [value(1, 'x'), value(2, 'null'), value(6, '')];

  it.each([
    [false, [2, 1, 6]],
    [true, [1]],
  ])('hiding empty fields %s shows %j', (hideEmpty, ids) => {
    expect(
      detailFields(definitions, values, environment, hideEmpty).map((entry) => entry.definition.id),
    ).toEqual(ids);
  });

  it('shows an environment-hidden field for a private item', () => {
    expect(
      detailFields(definitions, values, null, false).map((entry) => entry.definition.id),
    ).toEqual([3, 2, 1, 6]);
  });
});

describe('overdue', () => {
  const now = new Date(2024, 2, 5, 15, 0);
  it.each([
    ['2024-03-04 23:59:59', true],
    ['2024-03-05 00:00:00', false],
    ['2024-03-06', false],
    [null, false],
    ['garbage', false],
  ])('%s is overdue: %s', (due, overdue) => {
    expect(isOverdue(due, now)).toBe(overdue);
  });
});
