import { format } from 'date-fns';

/** Work items as the service sends them, with the normalisers that make them safe to render. */

export type Priority = 'Urgente' | 'Alta' | 'Média' | 'Baixa';
export const PRIORITIES: readonly Priority[] = ['Urgente', 'Alta', 'Média', 'Baixa'];

export interface PriorityStyle {
  readonly color: string;
  /** English display name. */
  readonly name: string;
}

export const PRIORITY_STYLES: Readonly<Record<Priority, PriorityStyle>> = {
  Urgente: { color: '#6366f1', name: 'Urgent' },
  Alta: { color: '#ef4444', name: 'High' },
  Média: { color: '#eab308', name: 'Medium' },
  Baixa: { color: '#22c55e', name: 'Low' },
};

/** The key shown for an item without a priority. */
export const NO_PRIORITY = 'no_priority';

const PRIORITY_WORDS: Readonly<Record<string, Priority>> = {
  urgente: 'Urgente',
  urgent: 'Urgente',
  alta: 'Alta',
  high: 'Alta',
  media: 'Média',
  medium: 'Média',
  baixa: 'Baixa',
  low: 'Baixa',
};

function folded(text: string): string {
  return text
    .normalize('NFD')
    .replace(/\p{Diacritic}/gu, '')
    .trim()
    .toLowerCase();
}

/** A priority from any spelling the service or an import sends (no case, no accents), else null. */
export function matchPriority(value: unknown): Priority | null {
  if (typeof value !== 'string') return null;
  return PRIORITY_WORDS[folded(value)] ?? null;
}

export type CardStatus = 'completed' | 'in_progress' | 'pending';

export interface StatusStyle {
  readonly color: string;
  /** Translation key of the status's name. */
  readonly labelKey: string;
}

export const STATUS_STYLES: Readonly<Record<CardStatus, StatusStyle>> = {
  completed: { color: '#22c55e', labelKey: 'completed_text' },
  in_progress: { color: '#3b82f6', labelKey: 'in_progress' },
  pending: { color: '#9ca3af', labelKey: 'pending_item' },
};

/** Status follows the two timestamps: a conclusion wins over a start. */
export function cardStatus(card: Pick<Card, 'date_conclusion' | 'progress'>): CardStatus {
  if (card.date_conclusion) return 'completed';
  if (card.progress) return 'in_progress';
  return 'pending';
}

/** The eight colours a label created from an item's label menu is drawn from. */
export const LABEL_COLORS = [
  '#d32f2f',
  '#757575',
  '#f9a825',
  '#388e3c',
  '#1976d2',
  '#303f9f',
  '#7b1fa2',
  '#c2185b',
] as const;

export function randomLabelColor(random: () => number = Math.random): string {
  const index = Math.min(LABEL_COLORS.length - 1, Math.floor(random() * LABEL_COLORS.length));
  return LABEL_COLORS[index] ?? LABEL_COLORS[0];
}

/** Environment id used by screens for a private item, which has no environment. */
export const PRIVATE_ENVIRONMENT = 'EL_SECRETO';
export const UNTITLED = '(Sem título)';

export interface CardUser {
  readonly id: number;
  readonly name: string;
  readonly profile_photo_path: string | null;
  readonly color: string | null;
  readonly icon_color: string | null;
  readonly letter: string | null;
}

export interface Responsable {
  readonly user: CardUser;
}

export interface LabelCard {
  readonly id: number;
  readonly name: string;
  readonly color: string;
}

/** An active label; `id` is the association id (a placeholder id until the service answers). */
export interface LabelActive {
  readonly id: number;
  readonly label_card_id: number;
  readonly label_card: LabelCard;
}

export interface PlacementEnvironment {
  readonly id: number;
  readonly name: string;
  readonly photo: string | null;
  readonly uuid: string;
  readonly user_permission: string | null;
}

export interface PlacementColumn {
  readonly id: number;
  readonly name: string;
  readonly color: string | null;
}

/** One of the item's placements as the item record lists them. */
export interface CardPlacement {
  readonly id: number;
  readonly pipeline_id: number;
  readonly environment: PlacementEnvironment | null;
  readonly column: PlacementColumn | null;
}

export interface Visibility {
  readonly restricted: boolean;
  readonly allowed_user_ids: readonly number[];
}

export interface LastAnnex {
  readonly id: number;
  readonly uuid: string;
  readonly name: string;
  readonly extension: string;
  readonly url: string;
}

export interface Card {
  readonly id: number;
  readonly uuid: string;
  readonly title: string;
  readonly description: string;
  readonly content: string;
  readonly annotation: string;
  readonly email: string;
  readonly phone: string;
  readonly name: string;
  readonly phone_block: boolean;
  readonly priority: Priority | null;
  readonly date: string | null;
  readonly due_date: string | null;
  readonly start_date: string | null;
  readonly end_date: string | null;
  readonly progress: string | null;
  readonly date_conclusion: string | null;
  readonly status_changed_at: string | null;
  readonly created_at: string | null;
  readonly updated_at: string | null;
  readonly deleted_at: string | null;
  readonly user_id: number | null;
  readonly pipeline_id: number | null;
  readonly parent_card_id: number | null;
  readonly parent: { readonly uuid: string; readonly title: string } | null;
  readonly checklist: 0 | 1;
  readonly private: 0 | 1;
  readonly responsable: readonly Responsable[];
  readonly label_cards_active: readonly LabelActive[];
  /** Custom-field values; their shape belongs to the custom fields area. */
  readonly inputs: readonly unknown[];
  readonly card_pivots: readonly CardPlacement[];
  readonly card_pivots_filtered: readonly CardPlacement[];
  readonly subtasks_count: number;
  readonly checklist_subtasks_count: number;
  readonly notes_count: number;
  readonly comments_count: number;
  readonly attachments_count: number;
  readonly checklist_summary: { readonly done: number; readonly total: number };
  readonly last_annex: LastAnnex | null;
  readonly visibility: Visibility;
  readonly recurrent_origin_card_id: number | null;
  readonly recurrent_parent_card_id: number | null;
  readonly recurrent_model_id: number | null;
  readonly recurrent: boolean;
  readonly recurrent_parent_id: number | null;
}

/** One placement of an item as boards and lists hold it. */
export interface CardPivot {
  /** The placement id (the same as `card_pivot_id`). */
  readonly id: number;
  readonly card_id: number;
  readonly card_pivot_id: number;
  readonly pipeline_id: number;
  readonly sort_card: number;
  readonly default_environment: boolean;
  readonly environment_id: number | null;
  readonly card: Card;
  /** "ck-" followed by the placeholder id while the item is being created. */
  readonly client_key?: string;
}

/** One page of a section's placements. */
export interface SectionPage {
  readonly data: readonly CardPivot[];
  readonly total: number;
  readonly current_page: number;
  readonly last_page: number;
  readonly per_page: number;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A positive integer id (number or digits), else null. */
export function positiveId(value: unknown): number | null {
  const id =
    typeof value === 'number'
      ? value
      : typeof value === 'string' && value !== ''
        ? Number(value)
        : NaN;
  return Number.isInteger(id) && id > 0 ? id : null;
}

/** True for an id the service may be asked about: a positive integer. */
export function isSendableId(value: unknown): boolean {
  return positiveId(value) !== null;
}

/** A real uuid contains "-" and is at least 30 characters long; placeholders start with "temp-". */
export function isRealUuid(value: unknown): value is string {
  return (
    typeof value === 'string' &&
    !value.startsWith('temp-') &&
    value.includes('-') &&
    value.length >= 30
  );
}

/** A placeholder: an id that is not a positive integer, a "temp-" uuid or a "ck-" client key. */
export function isPlaceholder(item: {
  readonly id?: unknown;
  readonly uuid?: unknown;
  readonly client_key?: unknown;
}): boolean {
  if (typeof item.uuid === 'string' && item.uuid.startsWith('temp-')) return true;
  if (typeof item.client_key === 'string' && item.client_key.startsWith('ck-')) return true;
  return !isSendableId(item.id);
}

export function displayTitle(card: Pick<Card, 'title'> | null | undefined): string {
  const title = card?.title.trim() ?? '';
  return title === '' ? UNTITLED : title;
}

function text(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function textOrNull(value: unknown): string | null {
  const result = text(value);
  return result === '' ? null : result;
}

function count(value: unknown): number {
  const number =
    typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  return Number.isFinite(number) && number > 0 ? Math.floor(number) : 0;
}

/** An id of any kind: placeholders keep their fraction so that they can be told apart. */
function anyId(value: unknown): number {
  const number =
    typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  return Number.isFinite(number) ? number : 0;
}

function idOrNull(value: unknown): number | null {
  const number =
    typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  return value !== null && value !== '' && Number.isFinite(number) && number !== 0
    ? Math.abs(number)
    : null;
}

function flag(value: unknown): 0 | 1 {
  return value === true || value === 1 || value === '1' || value === 'true' ? 1 : 0;
}

function list<T>(value: unknown, convert: (entry: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry) => {
    const converted = convert(entry);
    return converted === null ? [] : [converted];
  });
}

function asUser(value: unknown): CardUser | null {
  if (!isRecord(value)) return null;
  const id = positiveId(value.id);
  if (id === null) return null;
  return {
    id,
    name: text(value.name),
    profile_photo_path: textOrNull(value.profile_photo_path),
    color: textOrNull(value.color),
    icon_color: textOrNull(value.icon_color),
    letter: textOrNull(value.letter),
  };
}

function asResponsable(value: unknown): Responsable | null {
  if (!isRecord(value)) return null;
  const user = asUser(value.user ?? value);
  return user ? { user } : null;
}

function asLabelCard(value: unknown): LabelCard | null {
  if (!isRecord(value)) return null;
  return { id: anyId(value.id), name: text(value.name), color: text(value.color) };
}

function asLabelActive(value: unknown): LabelActive | null {
  if (!isRecord(value)) return null;
  const label = asLabelCard(value.label_card);
  if (!label) return null;
  return {
    id: anyId(value.id),
    label_card_id: anyId(value.label_card_id ?? label.id),
    label_card: label,
  };
}

function asPlacement(value: unknown): CardPlacement | null {
  if (!isRecord(value)) return null;
  const environment = isRecord(value.environment)
    ? {
        id: anyId(value.environment.id),
        name: text(value.environment.name),
        photo: textOrNull(value.environment.photo),
        uuid: text(value.environment.uuid),
        user_permission: textOrNull(value.environment.user_permission),
      }
    : null;
  const column = isRecord(value.column)
    ? {
        id: anyId(value.column.id),
        name: text(value.column.name),
        color: textOrNull(value.column.color),
      }
    : null;
  return {
    id: anyId(value.id),
    pipeline_id: anyId(value.pipeline_id ?? column?.id),
    environment,
    column,
  };
}

function asVisibility(value: unknown): Visibility {
  if (!isRecord(value)) return { restricted: false, allowed_user_ids: [] };
  return {
    restricted: value.restricted === true || value.restricted === 1 || value.restricted === '1',
    allowed_user_ids: list(value.allowed_user_ids, positiveId),
  };
}

function asLastAnnex(value: unknown): LastAnnex | null {
  if (!isRecord(value)) return null;
  return {
    id: anyId(value.id),
    uuid: text(value.uuid),
    name: text(value.name),
    extension: text(value.extension),
    url: text(value.url),
  };
}

/** An item record from whatever the service or a cache holds; null without an id. */
export function asCard(value: unknown): Card | null {
  if (!isRecord(value)) return null;
  const id = anyId(value.id ?? value.card_id);
  if (id === 0) return null;
  const summary = isRecord(value.checklist_summary) ? value.checklist_summary : {};
  const parent = isRecord(value.parent)
    ? { uuid: text(value.parent.uuid), title: text(value.parent.title) }
    : null;
  const placements = list(value.card_pivots, asPlacement);
  return {
    id,
    uuid: text(value.uuid),
    title: text(value.title),
    description: text(value.description),
    content: text(value.content),
    annotation: text(value.annotation),
    email: text(value.email),
    phone: text(value.phone),
    name: text(value.name),
    phone_block: value.phone_block === true || value.phone_block === 1,
    priority: matchPriority(value.priority),
    date: textOrNull(value.date),
    due_date: textOrNull(value.due_date),
    start_date: textOrNull(value.start_date),
    end_date: textOrNull(value.end_date),
    progress: textOrNull(value.progress),
    date_conclusion: textOrNull(value.date_conclusion),
    status_changed_at: textOrNull(value.status_changed_at),
    created_at: textOrNull(value.created_at),
    updated_at: textOrNull(value.updated_at),
    deleted_at: textOrNull(value.deleted_at),
    user_id: positiveId(value.user_id),
    pipeline_id: idOrNull(value.pipeline_id),
    parent_card_id: idOrNull(value.parent_card_id),
    parent,
    checklist: flag(value.checklist),
    private: flag(value.private),
    responsable: list(value.responsable, asResponsable),
    label_cards_active: list(value.label_cards_active, asLabelActive),
    inputs: Array.isArray(value.inputs) ? [...(value.inputs as unknown[])] : [],
    card_pivots: placements,
    card_pivots_filtered: Array.isArray(value.card_pivots_filtered)
      ? list(value.card_pivots_filtered, asPlacement)
      : placements,
    subtasks_count: count(value.subtasks_count),
    checklist_subtasks_count: count(value.checklist_subtasks_count),
    notes_count: count(value.notes_count),
    comments_count: count(value.comments_count),
    attachments_count: count(value.attachments_count ?? value.annexes_count),
    checklist_summary: { done: count(summary.done), total: count(summary.total) },
    last_annex: asLastAnnex(value.last_annex),
    visibility: asVisibility(value.visibility),
    recurrent_origin_card_id: positiveId(value.recurrent_origin_card_id),
    recurrent_parent_card_id: positiveId(value.recurrent_parent_card_id),
    recurrent_model_id: positiveId(value.recurrent_model_id),
    recurrent: value.recurrent === true || value.recurrent === 1,
    recurrent_parent_id: positiveId(value.recurrent_parent_id),
  };
}

/** A placement from the service's page entries; a bare item becomes its first placement. */
export function asCardPivot(value: unknown): CardPivot | null {
  if (!isRecord(value) || ('card' in value && !isRecord(value.card))) return null;
  const card = asCard(isRecord(value.card) ? value.card : value);
  if (!card) return null;
  const placement = isRecord(value.card) ? null : card.card_pivots_filtered[0];
  const pivotId = anyId(value.card_pivot_id ?? (isRecord(value.card) ? value.id : placement?.id));
  const clientKey = typeof value.client_key === 'string' ? value.client_key : undefined;
  return {
    id: pivotId,
    card_id: anyId(value.card_id ?? card.id),
    card_pivot_id: pivotId,
    pipeline_id: anyId(value.pipeline_id ?? placement?.pipeline_id ?? card.pipeline_id),
    sort_card: anyId(value.sort_card),
    default_environment: value.default_environment === true || value.default_environment === 1,
    environment_id: idOrNull(value.environment_id ?? placement?.environment?.id),
    card,
    ...(clientKey ? { client_key: clientKey } : {}),
  };
}

export function asSectionPage(value: unknown): SectionPage {
  const body = isRecord(value) && isRecord(value.card_pivot) ? value.card_pivot : value;
  const record = isRecord(body) ? body : {};
  const data = list(record.data, asCardPivot);
  const perPage = count(record.per_page) || Math.max(data.length, 1);
  return {
    data,
    total: Math.max(count(record.total), data.length),
    current_page: count(record.current_page) || 1,
    last_page: count(record.last_page) || 1,
    per_page: perPage,
  };
}

/** Now (or `at`) as the local "yyyy-MM-dd HH:mm:ss" the service stores moments in. */
export function localMoment(at: Date = new Date()): string {
  return format(at, 'yyyy-MM-dd HH:mm:ss');
}

/** A non-integer random id for a placeholder; negative for list rows. */
export function placeholderId(random: () => number = Math.random, negative = false): number {
  let id = random();
  while (Number.isInteger(id)) id = random();
  return negative ? -id : id;
}

export interface PlaceholderInput {
  readonly title: string;
  readonly environmentId: number;
  readonly sectionId: number;
  readonly userId: number | null;
  readonly environment?: PlacementEnvironment | null;
  readonly column?: PlacementColumn | null;
  readonly parentCardId?: number | null;
  readonly checklist?: boolean;
  readonly id?: number;
  readonly now?: Date;
}

/** The placement shown at once while a new item is being created. */
export function buildPlaceholder(input: PlaceholderInput): CardPivot {
  const id = input.id ?? placeholderId();
  const moment = localMoment(input.now);
  const card = asCard({
    id,
    uuid: `temp-${String(id)}`,
    title: input.title,
    user_id: input.userId,
    pipeline_id: input.sectionId,
    parent_card_id: input.parentCardId ?? null,
    checklist: input.checklist ? 1 : 0,
    created_at: moment,
    updated_at: moment,
    status_changed_at: moment,
    card_pivots: [
      {
        id,
        pipeline_id: input.sectionId,
        environment: input.environment ?? { id: input.environmentId },
        column: input.column ?? { id: input.sectionId },
      },
    ],
  });
  if (!card) throw new Error('placeholder without id');
  return {
    id,
    card_id: id,
    card_pivot_id: id,
    pipeline_id: input.sectionId,
    sort_card: 0,
    default_environment: true,
    environment_id: input.environmentId,
    card,
    client_key: `ck-${String(id)}`,
  };
}
