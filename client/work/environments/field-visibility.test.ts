import { describe, expect, it } from 'vitest';
import { asEnvironment, type Environment, type ViewOption } from './environment-types';
import {
  fieldKey,
  keepLocalFields,
  viewOptionEntry,
  viewOptionOf,
  withViewOption,
} from './field-visibility';

function environment(overrides: Record<string, unknown> = {}): Environment {
  const record = asEnvironment({
    id: 5,
    uuid: 'e5',
    name: 'Vendas',
    fields: {
      native_fields: [{ key: 'priority', label: 'Prioridade', view_option: 'CARD' }],
      custom_fields: [{ key: '42', label: 'Orçamento', view_option: 'DETAIL' }],
    },
    fields_visibility: [{ field: 'priority', view_option: 'CARD' }],
    ...overrides,
  });
  if (!record) throw new Error('fixture');
  return record;
}

describe('field keys', () => {
  it.each([
    ['date', 'due_date'],
    ['dateCreate', 'created_at'],
    ['lastUpdated', 'status_changed_at'],
    ['dateConclusion', 'date_conclusion'],
    ['tags', 'labels'],
    ['responsibles', 'responsables'],
    ['priority', 'priority'],
    ['due_date', 'due_date'],
    [42, '42'],
  ])('%s is sent as %s', (field, key) => {
    expect(fieldKey(field)).toBe(key);
  });
});

describe('setting a field’s visibility on the environment', () => {
  it.each<[string, string | number, ViewOption | undefined, ViewOption, ViewOption | undefined]>([
    ['changes a native entry', 'priority', 'NONE', 'NONE', 'NONE'],
    ['adds an entry for a native field without one', 'tags', 'DETAIL', 'DETAIL', 'DETAIL'],
    ['changes a custom field by its id', 42, 'BOTH', 'BOTH', 'BOTH'],
    ['removes the entry when put back to none', 'priority', undefined, 'BOTH', undefined],
  ])('%s', (_case, field, option, shown, entry) => {
    const after = withViewOption(environment(), field, option);
    expect(viewOptionOf(after, field)).toBe(shown);
    expect(viewOptionEntry(after, field)).toBe(entry);
  });

  it('adds no entry for an unknown custom field', () => {
    const after = withViewOption(environment(), 77, 'NONE');
    expect(after.fields.custom_fields.map((entry) => entry.key)).toEqual(['42']);
  });

  it('keeps the older list in step for the fields it holds', () => {
    const after = withViewOption(environment(), 'priority', 'NONE');
    expect(after.fields_visibility).toEqual([{ field: 'priority', view_option: 'NONE' }]);
  });

  it('leaves the record it was given unchanged', () => {
    const before = environment();
    withViewOption(before, 'priority', 'NONE');
    expect(viewOptionOf(before, 'priority')).toBe('CARD');
  });
});

describe('an environment arriving while a visibility change is pending', () => {
  const local = withViewOption(environment(), 'priority', 'NONE');
  const incoming = environment({ name: 'Vendas 2' });

  it.each([
    ['keeps the local fields of the same environment', local, true, 'NONE'],
    ['takes the incoming fields when nothing is pending', local, false, 'CARD'],
    ['takes the incoming fields of another environment', { ...local, id: 6 }, true, 'CARD'],
  ])('%s', (_case, current, pending, expected) => {
    const merged = keepLocalFields(current, incoming, pending);
    expect(merged.name).toBe('Vendas 2');
    expect(viewOptionOf(merged, 'priority')).toBe(expected);
  });
});
