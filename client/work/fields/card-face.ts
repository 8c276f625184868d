import { isRecord } from '../environments/environment-types';
import {
  FIELD_TYPES,
  isEmptyContent,
  normaliseColor,
  normaliseFieldType,
  positiveId,
  relationColor,
  type FieldDefinition,
  type FieldType,
} from './field-types';

/** One field as a card face shows it. */
export interface CardFaceField {
  readonly key: string;
  readonly fieldId: number | null;
  readonly name: string;
  readonly type: FieldType;
  readonly text: string;
  /** Select and relation values show as a chip in this colour (grey when the value has none). */
  readonly chip: boolean;
  readonly color: string | undefined;
}

export const CHIP_GREY = '#9ca3af';
const FACE_TEXT_LIMIT = 30;

interface Entry {
  readonly position: number;
  readonly fieldId: number | null;
  readonly name: string;
  readonly type: FieldType;
  readonly value: string;
  readonly color: string | undefined;
  readonly sortKey: number;
  readonly hidden: boolean;
  readonly detailOnly: boolean;
}

function textOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function typeRank(type: FieldType): number {
  const rank = (FIELD_TYPES as readonly string[]).indexOf(type);
  return rank === -1 ? FIELD_TYPES.length : rank;
}

function toEntry(
  raw: unknown,
  position: number,
  definitions: ReadonlyMap<number, FieldDefinition>,
): Entry | null {
  if (!isRecord(raw)) return null;
  const fieldId =
    positiveId(raw.input_card_id) ?? positiveId(raw.input_id) ?? positiveId(raw.id) ?? null;
  const definition = fieldId === null ? undefined : definitions.get(fieldId);
  const rawSort = raw.sort ?? raw.input_sort;
  const sort = rawSort === null || rawSort === undefined || rawSort === '' ? NaN : Number(rawSort);
  const viewOption = raw.view_option ?? definition?.view_option;
  return {
    position,
    fieldId,
    name: textOf(raw.name) || definition?.name || '',
    type: normaliseFieldType(raw.type ?? definition?.type),
    value: textOf(raw.value ?? raw.content),
    color: normaliseColor(raw.color),
    sortKey: Number.isFinite(sort) ? sort : (fieldId ?? 10_000 + position),
    hidden: Number(raw.hide) === 1 || definition?.hide === 1,
    detailOnly: viewOption === 'ONLY_DETAIL',
  };
}

function mergeKey(entry: Entry): string {
  return entry.fieldId !== null
    ? `id:${String(entry.fieldId)}`
    : `name:${entry.name.trim().toLowerCase()}|${entry.type}`;
}

/**
 * The fields a card face shows, in order: hidden, detail-only and switched-off columns left out,
 * entries of one field merged (the later wins), sorted by sort, type, name and position; file
 * fields and empty values are not shown.
 */
export function cardFaceFields(
  inputs: readonly unknown[],
  definitions: readonly FieldDefinition[] = [],
  isColumnOn: (columnKey: string) => boolean = () => true,
): CardFaceField[] {
  const byId = new Map(definitions.map((definition) => [definition.id, definition]));
  const merged = new Map<string, Entry>();
  inputs.forEach((raw, position) => {
    const entry = toEntry(raw, position, byId);
    if (!entry || entry.hidden || entry.detailOnly) return;
    if (entry.fieldId !== null && !isColumnOn(`input_${String(entry.fieldId)}`)) return;
    const key = mergeKey(entry);
    merged.delete(key);
    merged.set(key, entry);
  });
  return [...merged.values()]
    .sort(
      (a, b) =>
        a.sortKey - b.sortKey ||
        typeRank(a.type) - typeRank(b.type) ||
        a.name.localeCompare(b.name) ||
        a.position - b.position,
    )
    .filter((entry) => entry.type !== 'file' && !isEmptyContent(entry.value))
    .map((entry): CardFaceField => {
      const chip = entry.type === 'select' || entry.type === 'relation';
      const color =
        entry.type === 'relation' ? (entry.color ?? relationColor(entry.value)) : entry.color;
      const dated = entry.type === 'date' || entry.type === 'datetime-local';
      return {
        key: mergeKey(entry),
        fieldId: entry.fieldId,
        name: entry.name,
        type: entry.type,
        text: chip || dated ? entry.value : entry.value.slice(0, FACE_TEXT_LIMIT),
        chip,
        color: chip ? (color ?? CHIP_GREY) : undefined,
      };
    });
}
