import { describe, expect, it } from 'vitest';
import { newFieldBody, newFieldSchema, type NewFieldValues } from './new-field-form';

const form = (overrides: Partial<NewFieldValues>): NewFieldValues => ({
  name: 'Orçamento',
  type: 'text',
  relationEnvironmentId: null,
  options: [],
  ...overrides,
});

function firstProblem(values: NewFieldValues): string | undefined {
  const result = newFieldSchema.safeParse(values);
  return result.success ? undefined : result.error.issues[0]?.message;
}

describe('the new-field checks', () => {
  it.each([
    ['no type', form({ type: '' }), 'select_a_type_for_the_field'],
    ['a type not offered', form({ type: 'currency' }), 'select_a_type_for_the_field'],
    ['a relation without an environment', form({ type: 'relation' }), 'select_an_environment'],
    [
      'no type before a blank option',
      form({ type: '', options: [{ content: ' ', color: '#000' }] }),
      'select_a_type_for_the_field',
    ],
    [
      'a blank option',
      form({
        type: 'select',
        options: [
          { content: 'A', color: '#000' },
          { content: '  ', color: '#000' },
        ],
      }),
      'all_options_must_have_values',
    ],
    ['a blank name', form({ name: '   ' }), 'error_name_required'],
    ['a text field', form({}), undefined],
    [
      'a relation with an environment',
      form({ type: 'relation', relationEnvironmentId: 4 }),
      undefined,
    ],
    [
      'blank options of a non-select type',
      form({ options: [{ content: '', color: '#000' }] }),
      undefined,
    ],
  ])('%s', (_case, values, problem) => {
    expect(firstProblem(values)).toBe(problem);
  });

  it('sends options only for select and the environment only for relation', () => {
    const select = newFieldSchema.parse(
      form({
        type: 'select',
        relationEnvironmentId: 3,
        options: [{ content: ' Won ', color: '#16a34a' }],
      }),
    );
    expect(newFieldBody(select, 1, 9)).toEqual({
      name: 'Orçamento',
      type: 'select',
      enterprise_id: 1,
      environment_id: 9,
      options: [{ content: 'Won', color: '#16a34a' }],
      relation_environment_id: null,
    });
    const relation = newFieldSchema.parse(
      form({
        type: 'relation',
        relationEnvironmentId: 3,
        options: [{ content: 'x', color: '#000' }],
      }),
    );
    expect(newFieldBody(relation, 1, 9)).toMatchObject({ options: [], relation_environment_id: 3 });
  });
});
