import { format, isValid, parse, parseISO } from 'date-fns';
import { isEmptyContent } from './field-types';

/** The forms a stored date is read in, day first for the slashed ones. */
const STORED_FORMS = [
  'dd/MM/yyyy HH:mm:ss',
  'dd/MM/yyyy HH:mm',
  'dd/MM/yyyy',
  'yyyy-MM-dd HH:mm:ss',
] as const;

const ISO_8601 = /^\d{4}-\d{2}-\d{2}(?:T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/;

export const DAY_FORM = 'dd/MM/yyyy';
export const MOMENT_FORM = 'dd/MM/yyyy HH:mm:ss';
export const MOMENT_DISPLAY_FORM = 'dd/MM/yyyy HH:mm';

/**
 * A stored date in any form the service or older clients wrote. date-fns rejects impossible days
 * such as 31/02 and trailing text, so only exact matches of a form read.
 */
export function readStoredDate(value: string, reference: Date = new Date(0)): Date | null {
  const textValue = value.trim();
  for (const form of STORED_FORMS) {
    const parsed = parse(textValue, form, reference);
    if (isValid(parsed)) return parsed;
  }
  if (ISO_8601.test(textValue)) {
    const parsed = parseISO(textValue);
    if (isValid(parsed)) return parsed;
  }
  return null;
}

export type DateDisplay =
  | { readonly kind: 'empty' }
  | { readonly kind: 'invalid' }
  | { readonly kind: 'date'; readonly text: string; readonly date: Date };

/** How a date or date-and-time field shows its stored value. */
export function displayStoredDate(
  content: string | null | undefined,
  withTime: boolean,
): DateDisplay {
  if (content === null || content === undefined || isEmptyContent(content))
    return { kind: 'empty' };
  const date = readStoredDate(content);
  if (!date) return { kind: 'invalid' };
  return { kind: 'date', date, text: format(date, withTime ? MOMENT_DISPLAY_FORM : DAY_FORM) };
}

/** A picked day as a "date" field stores it. */
export function dayContent(day: Date): string {
  return format(day, DAY_FORM);
}

/** A picked day and an "HH:mm" box as a "datetime-local" field stores them (seconds 00). */
export function momentContent(day: Date, time: string): string | null {
  const parsed = parse(`${format(day, 'yyyy-MM-dd')} ${time.trim()}`, 'yyyy-MM-dd HH:mm', day);
  return isValid(parsed) ? format(parsed, MOMENT_FORM) : null;
}
