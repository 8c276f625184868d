import { z } from 'zod';
import type { NewFieldBody } from './field-service';

/** The types offered when a field is created, with their dialog labels. */
export const CREATABLE_TYPES = [
  ['text', 'Texto'],
  ['number', 'Número'],
  ['link', 'Link'],
  ['date', 'Data'],
  ['datetime-local', 'Data e Hora'],
  ['select', 'Select'],
  ['relation', 'Relação'],
  ['file', 'Arquivo'],
] as const;

export type CreatableType = (typeof CREATABLE_TYPES)[number][0];

/**
 * The dialog's checks, in order: a name, a type, for "relation" an environment, for "select"
 * options with text. Each failure names the text shown.
 */
export const newFieldSchema = z
  .object({
    name: z.string().trim().min(1, 'error_name_required'),
    type: z.string(),
    relationEnvironmentId: z.number().nullable(),
    options: z.array(z.object({ content: z.string(), color: z.string() })),
  })
  .superRefine((values, context) => {
    if (!CREATABLE_TYPES.some(([type]) => type === values.type)) {
      context.addIssue({ code: 'custom', path: ['type'], message: 'select_a_type_for_the_field' });
      return;
    }
    if (values.type === 'relation' && values.relationEnvironmentId === null) {
      context.addIssue({
        code: 'custom',
        path: ['relationEnvironmentId'],
        message: 'select_an_environment',
      });
      return;
    }
    if (values.type === 'select' && values.options.some((option) => option.content.trim() === '')) {
      context.addIssue({
        code: 'custom',
        path: ['options'],
        message: 'all_options_must_have_values',
      });
    }
  });

export type NewFieldValues = z.input<typeof newFieldSchema>;

/** The creation request of a checked form. */
export function newFieldBody(
  values: z.output<typeof newFieldSchema>,
  companyId: number,
  environmentId: number,
): NewFieldBody {
  return {
    name: values.name.trim(),
    type: values.type,
    enterprise_id: companyId,
    environment_id: environmentId,
    options:
      values.type === 'select'
        ? values.options.map((option) => ({ content: option.content.trim(), color: option.color }))
        : [],
    relation_environment_id: values.type === 'relation' ? values.relationEnvironmentId : null,
  };
}
