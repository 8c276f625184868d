import { z } from 'zod';

/** The board's new-column form: a name, and a colour or an emoji. Messages are text keys. */
export const newSectionSchema = z
  .object({
    name: z.string().trim().min(1, 'Digite o nome da coluna!'),
    color: z.string(),
    photo: z.string(),
  })
  .refine((value) => value.color !== '' || value.photo !== '', {
    error: 'Selecione uma cor ou um emoji!',
    path: ['icon'],
  });

export type NewSectionInput = z.input<typeof newSectionSchema>;

export const EMPTY_NEW_SECTION: NewSectionInput = { name: '', color: '', photo: '' };

/** The error keys of a form value, by field ("name", "icon"); empty when it may be sent. */
export function newSectionErrors(value: NewSectionInput): Record<string, string> {
  const result = newSectionSchema.safeParse(value);
  if (result.success) return {};
  return Object.fromEntries(
    result.error.issues.map((issue) => [String(issue.path[0] ?? ''), issue.message]),
  );
}
