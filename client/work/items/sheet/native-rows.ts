import { isBefore, isValid, parse, startOfDay } from 'date-fns';
import type { Environment } from '../../environments/environment-types';
import { viewOptionOf } from '../../environments/field-visibility';
import { isEmptyValue, type FieldDefinition, type FieldValue } from '../../fields/field-types';

/** A row of the detail shows while its visibility is "BOTH" or "DETAIL"; private items show all. */
export function shownInDetail(environment: Environment | null, field: string | number): boolean {
  if (!environment) return true;
  const option = viewOptionOf(environment, field);
  return option === 'BOTH' || option === 'DETAIL';
}

/**
 * The custom fields the detail shows, in order: not hidden, not card-only, shown by the
 * environment, and, while it hides empty fields, holding a value.
 */
export function detailFields(
  definitions: readonly FieldDefinition[],
  values: readonly FieldValue[],
  environment: Environment | null,
  hideEmpty: boolean,
): { readonly definition: FieldDefinition; readonly value: FieldValue | undefined }[] {
  const byField = new Map(values.map((value) => [value.input_card_id, value]));
  return [...definitions]
    .sort((a, b) => a.sort - b.sort || a.id - b.id)
    .filter(
      (definition) =>
        definition.hide === 0 &&
        definition.view_option !== 'ONLY_CARD' &&
        shownInDetail(environment, definition.id) &&
        !(hideEmpty && isEmptyValue(byField.get(definition.id))),
    )
    .map((definition) => ({ definition, value: byField.get(definition.id) }));
}

/** The due day from "yyyy-MM-dd HH:mm:ss" (or the day alone), when it reads. */
export function dueDay(dueDate: string | null): Date | null {
  if (!dueDate) return null;
  const day = parse(dueDate.slice(0, 10), 'yyyy-MM-dd', new Date(0));
  return isValid(day) ? day : null;
}

/** A due day before today is overdue. */
export function isOverdue(dueDate: string | null, now: Date = new Date()): boolean {
  const day = dueDay(dueDate);
  return day !== null && isBefore(day, startOfDay(now));
}
