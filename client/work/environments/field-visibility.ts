import type { Environment, FieldVisibility, ViewOption } from './environment-types';

/** The item fields whose visibility an environment sets, by the keys the service knows. */
export const NATIVE_FIELD_KEYS = [
  'title',
  'email',
  'phone',
  'description',
  'priority',
  'due_date',
  'created_at',
  'status_changed_at',
  'date_conclusion',
  'labels',
  'responsables',
] as const;

/** The screens' short names of native fields, and the keys sent for them. */
const SHORT_NAMES: Readonly<Record<string, string>> = {
  date: 'due_date',
  dateCreate: 'created_at',
  lastUpdated: 'status_changed_at',
  dateConclusion: 'date_conclusion',
  tags: 'labels',
  responsibles: 'responsables',
};

const NATIVE: ReadonlySet<string> = new Set(NATIVE_FIELD_KEYS);

/** The key sent for a field: short names mapped to native keys; custom fields keep their id. */
export function fieldKey(field: string | number): string {
  const text = String(field);
  return SHORT_NAMES[text] ?? text;
}

export function isNativeField(field: string | number): boolean {
  return NATIVE.has(fieldKey(field));
}

/** A field's entry, or undefined when it has none (which counts as "BOTH"). */
export function viewOptionEntry(
  environment: Environment,
  field: string | number,
): ViewOption | undefined {
  const key = fieldKey(field);
  const entry = [...environment.fields.native_fields, ...environment.fields.custom_fields].find(
    (candidate) => candidate.key === key,
  );
  return entry?.view_option;
}

export function viewOptionOf(environment: Environment, field: string | number): ViewOption {
  return viewOptionEntry(environment, field) ?? 'BOTH';
}

function withOption(
  list: readonly FieldVisibility[],
  key: string,
  option: ViewOption | undefined,
): FieldVisibility[] {
  if (option === undefined) return list.filter((entry) => entry.key !== key);
  return list.map((entry) => (entry.key === key ? { ...entry, view_option: option } : entry));
}

/**
 * The environment with a field set to `option`: its entry changed, an entry added for a native
 * field that has none, and the entry removed for `undefined` (putting back a field that had none).
 * The older `fields_visibility` list follows where it holds the field.
 */
export function withViewOption(
  environment: Environment,
  field: string | number,
  option: ViewOption | undefined,
): Environment {
  const key = fieldKey(field);
  const { native_fields: native, custom_fields: custom } = environment.fields;
  const known = [...native, ...custom].some((entry) => entry.key === key);
  const nativeFields =
    !known && option !== undefined && NATIVE.has(key)
      ? [...native, { key, view_option: option }]
      : withOption(native, key, option);
  return {
    ...environment,
    fields: { native_fields: nativeFields, custom_fields: withOption(custom, key, option) },
    fields_visibility: environment.fields_visibility.map((entry) =>
      fieldKey(entry.field) === key ? { ...entry, view_option: option ?? 'BOTH' } : entry,
    ),
  };
}

/**
 * An environment arriving while visibility changes of the same environment are pending keeps the
 * local field visibility, so that a refresh does not undo what the user just chose.
 */
export function keepLocalFields(
  local: Environment | null,
  incoming: Environment,
  pending: boolean,
): Environment {
  if (!pending || !local || local.id !== incoming.id) return incoming;
  return { ...incoming, fields: local.fields, fields_visibility: local.fields_visibility };
}
