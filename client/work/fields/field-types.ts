import { isRecord } from '../environments/environment-types';

/** The field types the client edits, in the order card faces sort them by. */
export const FIELD_TYPES = [
  'text',
  'number',
  'link',
  'date',
  'datetime-local',
  'select',
  'relation',
  'file',
] as const;
export type KnownFieldType = (typeof FIELD_TYPES)[number];

/** Unknown types keep their text: they are shown but not edited in place. */
export type FieldType = KnownFieldType | (string & { readonly unknownType?: never });

/** Where a definition shows itself; absent reads as "BOTH". */
export type DefinitionViewOption = 'BOTH' | 'ONLY_CARD' | 'ONLY_DETAIL';

const OLDER_TYPE_NAMES: Readonly<Record<string, KnownFieldType>> = {
  datetime: 'datetime-local',
  site: 'link',
  website: 'link',
  relatition: 'relation',
};

/** A type as sent by the service, older names read as the newer ones. */
export function normaliseFieldType(value: unknown): FieldType {
  const text = typeof value === 'string' ? value.trim().toLowerCase() : '';
  return OLDER_TYPE_NAMES[text] ?? text;
}

export function isKnownFieldType(type: string): type is KnownFieldType {
  return (FIELD_TYPES as readonly string[]).includes(type);
}

/** Text and number-like fields send "null" when emptied instead of a delete. */
export function isPlainTextType(type: FieldType): boolean {
  return type === 'text' || type === 'number' || type === 'link';
}

export interface SelectOption {
  readonly id: number;
  readonly content: string;
  readonly color: string | undefined;
  readonly input_card_id: number;
}

export interface FieldDefinition {
  readonly id: number;
  readonly name: string;
  readonly type: FieldType;
  readonly sort: number;
  readonly hide: 0 | 1;
  readonly view_option: DefinitionViewOption;
  readonly enterprise_id: number;
  readonly environment_id: number;
  readonly relation_environment_id: number | null;
  readonly option_selects: readonly SelectOption[];
}

export interface FieldFile {
  readonly id: number;
  readonly path: string;
  readonly name: string;
  readonly extension: string;
  readonly input_card_id: number;
}

/** One value of an item (an entry of the detail's `content_inputs`). */
export interface FieldValue {
  readonly id: number;
  readonly input_card_id: number;
  readonly content: string;
  readonly option_select_id: number | null;
  readonly option_select: { readonly content: string; readonly color: string | undefined } | null;
  readonly relation_card_id: number | null;
  readonly relation_environment_id: number | null;
  readonly relation_card: { readonly title: string; readonly uuid: string } | null;
  readonly files: readonly FieldFile[];
}

/** The flattened value lists and boards carry in an item's `inputs`. */
export interface FlatInput {
  readonly name: string;
  readonly type: FieldType;
  readonly value: string;
  readonly color?: string | undefined;
  readonly input_card_id: number;
  readonly sort: number;
  readonly [extra: string]: unknown;
}

export function positiveId(value: unknown): number | null {
  const id = Number(value);
  return Number.isInteger(id) && id > 0 ? id : null;
}

function text(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function idOrZero(value: unknown): number {
  return positiveId(value) ?? 0;
}

const HEX_COLOR = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;

/** "#abc" becomes "#aabbcc", six digits are lower-cased; any other text is no colour. */
export function normaliseColor(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const color = value.trim();
  if (!HEX_COLOR.test(color)) return undefined;
  const digits = color.slice(1).toLowerCase();
  return digits.length === 3 ? `#${digits.replace(/./g, '$&$&')}` : `#${digits}`;
}

const LETTER_COLORS = [
  '#3B82F6', '#10B981', '#6366F1', '#8B5CF6', '#F59E0B', '#EC4899', '#14B8A6', '#EF4444',
  '#10B981', '#F59E0B', '#F43F5E', '#84CC16', '#06B6D4', '#D946EF', '#8B5CF6', '#0EA5E9',
  '#F97316', '#60A5FA', '#4ADE80', '#818CF8', '#A78BFA', '#FBBF24', '#F472B6', '#2DD4BF',
  '#FB7185', '#34D399',
] as const; // prettier-ignore
export const NO_LETTER_COLOR = '#D1D5DB';

/** A relation chip's colour, from the first letter (A to Z) of the linked title. */
export function relationColor(title: string): string {
  const code = (title.trim()[0] ?? '').toUpperCase().charCodeAt(0) - 'A'.charCodeAt(0);
  return LETTER_COLORS[code] ?? NO_LETTER_COLOR;
}

/** Colours offered to options created in the field dialog. */
export const OPTION_COLORS = [
  '#ea580c', '#d97706', '#ca8a04', '#65a30d', '#16a34a', '#059669', '#0891b2', '#0284c7',
  '#2563eb', '#4f46e5', '#7c3aed', '#9333ea', '#c026d3', '#db2777', '#e11d48', '#fde047',
  '#67e8f9', '#99f6e4',
] as const; // prettier-ignore

export function randomOptionColor(random: () => number = Math.random): string {
  return OPTION_COLORS[Math.floor(random() * OPTION_COLORS.length)] ?? OPTION_COLORS[0];
}

function asOption(entry: unknown, fieldId: number): SelectOption[] {
  if (!isRecord(entry)) return [];
  const id = positiveId(entry.id);
  if (id === null) return [];
  return [
    {
      id,
      content: text(entry.content),
      color: normaliseColor(entry.color),
      input_card_id: positiveId(entry.input_card_id) ?? fieldId,
    },
  ];
}

function asDefinitionViewOption(value: unknown): DefinitionViewOption {
  return value === 'ONLY_CARD' || value === 'ONLY_DETAIL' ? value : 'BOTH';
}

export function asFieldDefinition(value: unknown): FieldDefinition | null {
  if (!isRecord(value)) return null;
  const id = positiveId(value.id);
  if (id === null) return null;
  return {
    id,
    name: text(value.name),
    type: normaliseFieldType(value.type),
    sort: Number(value.sort) || 0,
    hide: Number(value.hide) === 1 ? 1 : 0,
    view_option: asDefinitionViewOption(value.view_option),
    enterprise_id: idOrZero(value.enterprise_id),
    environment_id: idOrZero(value.environment_id),
    relation_environment_id: positiveId(value.relation_environment_id),
    option_selects: Array.isArray(value.option_selects)
      ? value.option_selects.flatMap((option: unknown) => asOption(option, id))
      : [],
  };
}

/** `{inputs}` or a bare list; entries without a positive id are dropped. */
export function asFieldDefinitions(body: unknown): FieldDefinition[] {
  const list: unknown = isRecord(body) ? body.inputs : body;
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry: unknown) => {
    const definition = asFieldDefinition(entry);
    return definition ? [definition] : [];
  });
}

export function asFieldFile(value: unknown): FieldFile | null {
  if (!isRecord(value)) return null;
  return {
    id: idOrZero(value.id),
    path: text(value.path),
    name: text(value.name),
    extension: text(value.extension),
    input_card_id: idOrZero(value.input_card_id),
  };
}

export function asFieldValue(value: unknown): FieldValue | null {
  if (!isRecord(value)) return null;
  const fieldId = positiveId(value.input_card_id);
  if (fieldId === null) return null;
  const option = isRecord(value.option_select) ? value.option_select : null;
  const relation = isRecord(value.relation_card) ? value.relation_card : null;
  return {
    id: idOrZero(value.id),
    input_card_id: fieldId,
    content: value.content === null || value.content === undefined ? 'null' : text(value.content),
    option_select_id: positiveId(value.option_select_id),
    option_select: option
      ? { content: text(option.content), color: normaliseColor(option.color) }
      : null,
    relation_card_id: positiveId(value.relation_card_id),
    relation_environment_id: positiveId(value.relation_environment_id),
    relation_card: relation ? { title: text(relation.title), uuid: text(relation.uuid) } : null,
    files: Array.isArray(value.files)
      ? value.files.flatMap((file: unknown) => {
          const parsed = asFieldFile(file);
          return parsed ? [parsed] : [];
        })
      : [],
  };
}

export function asFieldValues(list: unknown): FieldValue[] {
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry: unknown) => {
    const parsed = asFieldValue(entry);
    return parsed ? [parsed] : [];
  });
}

/** Whether a stored value counts as empty: nothing, blank or the text "null". */
export function isEmptyContent(content: string | null | undefined): boolean {
  const trimmed = (content ?? '').trim();
  return trimmed === '' || trimmed === 'null' || trimmed === 'undefined';
}

/** Whether a value holds nothing the user would see. */
export function isEmptyValue(value: FieldValue | undefined): boolean {
  if (!value) return true;
  return (
    isEmptyContent(value.content) &&
    value.option_select_id === null &&
    value.relation_card_id === null &&
    value.files.length === 0
  );
}
