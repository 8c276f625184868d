import { isRecord } from '../../environments/environment-types';

export interface RowAssignee {
  readonly id: number;
  readonly name: string;
}

export interface RowLabel {
  /** The association's id (what removing it names). */
  readonly id: number;
  readonly label_card_id: number;
  readonly label_card: { readonly id: number; readonly name: string; readonly color: string };
}

/** The item as a list row shows it; the rest of the service's record is kept as it came. */
export interface RowCard {
  readonly id: number;
  readonly uuid: string;
  readonly title: string;
  readonly date_conclusion: string | null;
  readonly progress: string | null;
  readonly due_date: string | null;
  readonly parent_card_id: number | null;
  readonly updated_at: string;
  readonly responsable: readonly { readonly user: RowAssignee }[];
  readonly label_cards_active: readonly RowLabel[];
  readonly [field: string]: unknown;
}

/** One placement of an item in a section, as pages hold it. */
export interface ListRow {
  readonly id: number;
  readonly card_id: number;
  readonly card_pivot_id: number;
  readonly pipeline_id: number;
  readonly sort_card: number;
  readonly environment_id: number;
  readonly default_environment: number;
  readonly client_key?: string;
  readonly card: RowCard;
  readonly [field: string]: unknown;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const textOrNull = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);
const numberOr = (value: unknown, fallback: number) =>
  value !== null && value !== '' && Number.isFinite(Number(value)) ? Number(value) : fallback;

function asAssignees(value: unknown): { user: RowAssignee }[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry: unknown) => {
    const user = isRecord(entry) && isRecord(entry.user) ? entry.user : null;
    if (!user || !Number.isFinite(Number(user.id))) return [];
    return [{ user: { ...user, id: Number(user.id), name: text(user.name) } }];
  });
}

function asLabels(value: unknown): RowLabel[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry: unknown): RowLabel[] => {
    if (!isRecord(entry) || !isRecord(entry.label_card)) return [];
    const label = entry.label_card;
    return [
      {
        id: numberOr(entry.id, 0),
        label_card_id: numberOr(entry.label_card_id ?? label.id, 0),
        label_card: { id: numberOr(label.id, 0), name: text(label.name), color: text(label.color) },
      },
    ];
  });
}

export function asRowCard(value: unknown): RowCard | null {
  if (!isRecord(value) || value.id === null || value.id === undefined) return null;
  return {
    ...value,
    id: Number(value.id),
    uuid: text(value.uuid),
    title: text(value.title),
    date_conclusion: textOrNull(value.date_conclusion),
    progress: textOrNull(value.progress),
    due_date: textOrNull(value.due_date),
    parent_card_id: value.parent_card_id == null ? null : numberOr(value.parent_card_id, 0) || null,
    updated_at: text(value.updated_at),
    responsable: asAssignees(value.responsable),
    label_cards_active: asLabels(value.label_cards_active),
  };
}

/** A placement from the service; null when it carries no item. */
export function asListRow(value: unknown): ListRow | null {
  if (!isRecord(value)) return null;
  const card = asRowCard(value.card);
  if (!card) return null;
  const id = numberOr(value.card_pivot_id ?? value.id, 0);
  return {
    ...value,
    id,
    card_pivot_id: id,
    card_id: numberOr(value.card_id, card.id),
    pipeline_id: numberOr(value.pipeline_id, 0),
    sort_card: numberOr(value.sort_card, 0),
    environment_id: numberOr(value.environment_id, 0),
    default_environment: numberOr(value.default_environment, 0),
    card,
  };
}

/** A row made before the service answered: its ids are negative fractions, never sent. */
export function isPlaceholderRow(row: ListRow): boolean {
  return !Number.isInteger(row.card_id) || row.card_id <= 0;
}

export function placeholderRow(
  title: string,
  section: { readonly id: number; readonly environment_id: number },
  random: () => number = Math.random,
): ListRow {
  const id = -(random() + Number.EPSILON);
  const now = new Date().toISOString();
  return {
    id,
    card_id: id,
    card_pivot_id: id,
    pipeline_id: section.id,
    sort_card: 0,
    environment_id: section.environment_id,
    default_environment: section.environment_id,
    client_key: `ck-${String(id)}`,
    card: {
      id,
      uuid: `temp-${String(id)}`,
      title,
      date_conclusion: null,
      progress: null,
      due_date: null,
      parent_card_id: null,
      created_at: now,
      updated_at: now,
      responsable: [],
      label_cards_active: [],
      inputs: [],
      subtasks: [],
      comments: [],
    },
  };
}
