import type { QueryClient } from '@tanstack/react-query';
import { isRecord } from '../environments/environment-types';
import { optimisticWrite } from '../optimistic-write';
import { fieldService, type ValueBody } from './field-service';
import {
  isEmptyContent,
  isPlainTextType,
  normaliseColor,
  positiveId,
  relationColor,
  type FieldDefinition,
  type FieldFile,
  type FieldValue,
  type FlatInput,
} from './field-types';
import { cardCacheKeys, patchCardEverywhere } from '../items/card-cache';

/** What an editor hands the routine: the new text, option, relation or files. */
export interface ValueChange {
  readonly content: string;
  readonly option?: { readonly id: number; readonly content: string; readonly color?: string };
  readonly relation?: {
    readonly cardId: number;
    readonly environmentId: number;
    readonly title: string;
    readonly uuid: string;
  };
  readonly files?: readonly FieldFile[];
}

export type ValueRequest =
  | { readonly kind: 'write'; readonly body: ValueBody }
  | { readonly kind: 'clear'; readonly valueId: number }
  | { readonly kind: 'none' };

/** The value an item holds after the change, before the service answers. */
export function nextValue(
  definition: FieldDefinition,
  current: FieldValue | undefined,
  change: ValueChange,
): FieldValue {
  const plain = isPlainTextType(definition.type);
  return {
    id: current?.id ?? 0,
    input_card_id: definition.id,
    content: plain && isEmptyContent(change.content) ? 'null' : change.content,
    option_select_id: change.option?.id ?? null,
    option_select: change.option
      ? { content: change.option.content, color: normaliseColor(change.option.color) }
      : null,
    relation_card_id: change.relation?.cardId ?? null,
    relation_environment_id: change.relation?.environmentId ?? null,
    relation_card: change.relation
      ? { title: change.relation.title, uuid: change.relation.uuid }
      : null,
    files: change.files ?? current?.files ?? [],
  };
}

/**
 * What the change sends: text, number and link always write (empty as "null"); other types
 * clear an existing value that became empty, and write otherwise. An empty value that never
 * existed sends nothing.
 */
export function valueRequest(
  definition: FieldDefinition,
  cardId: number,
  current: FieldValue | undefined,
  change: ValueChange,
): ValueRequest {
  const next = nextValue(definition, current, change);
  const valueId = current?.id ?? 0;
  const empty =
    isEmptyContent(change.content) &&
    next.option_select_id === null &&
    next.relation_card_id === null;
  if (!isPlainTextType(definition.type) && empty) {
    return valueId > 0 ? { kind: 'clear', valueId } : { kind: 'none' };
  }
  return {
    kind: 'write',
    body: {
      content: next.content,
      option_select_id: next.option_select_id,
      input_card_id: definition.id,
      card_id: cardId,
      content_id: valueId,
      relation_card_id: next.relation_card_id,
      relation_environment_id: next.relation_environment_id,
    },
  };
}

/** The flattened entry lists and boards show for a value. */
export function flatInput(definition: FieldDefinition, value: FieldValue): FlatInput {
  const base = {
    name: definition.name,
    type: definition.type,
    input_card_id: definition.id,
    sort: definition.sort,
  };
  if (definition.type === 'select') {
    return {
      ...base,
      value: value.option_select?.content ?? 'null',
      color: value.option_select?.color,
    };
  }
  if (definition.type === 'relation') {
    const title = value.relation_card?.title ?? '';
    return { ...base, value: title || 'null', color: title ? relationColor(title) : undefined };
  }
  if (definition.type === 'file') return { ...base, value: value.files[0]?.name ?? value.content };
  return { ...base, value: value.content };
}

function sameField(entry: unknown, fieldId: number): boolean {
  return isRecord(entry) && Number(entry.input_card_id ?? entry.input_id) === fieldId;
}

function sortOf(entry: unknown): number {
  if (!isRecord(entry)) return Number.POSITIVE_INFINITY;
  const sort = Number(entry.sort ?? entry.input_sort);
  return Number.isFinite(sort) ? sort : Number.POSITIVE_INFINITY;
}

/** The list with the field's entry replaced, or inserted before the first with a larger sort. */
export function withEntry(
  list: readonly unknown[],
  fieldId: number,
  entry: Record<string, unknown> | null,
  sort: number,
): unknown[] {
  const at = list.findIndex((candidate) => sameField(candidate, fieldId));
  if (at !== -1) {
    return entry === null
      ? list.filter((_, index) => index !== at)
      : list.map((candidate, index) =>
          index === at ? { ...(candidate as object), ...entry } : candidate,
        );
  }
  if (entry === null) return [...list];
  const before = list.findIndex((candidate) => sortOf(candidate) > sort);
  const position = before === -1 ? list.length : before;
  return [...list.slice(0, position), entry, ...list.slice(position)];
}

/** A "file" value with no file left and no name leaves the item's list. */
function keepsEntry(definition: FieldDefinition, value: FieldValue | null): boolean {
  if (value === null) return false;
  return !(definition.type === 'file' && value.files.length === 0 && isEmptyContent(value.content));
}

/** The item record with the field's value written into its detail and flattened lists. */
export function withValue(
  card: Record<string, unknown>,
  definition: FieldDefinition,
  value: FieldValue | null,
): Record<string, unknown> {
  const keep = keepsEntry(definition, value);
  const next: Record<string, unknown> = {
    ...card,
    inputs: withEntry(
      Array.isArray(card.inputs) ? card.inputs : [],
      definition.id,
      keep && value ? { ...flatInput(definition, value) } : null,
      definition.sort,
    ),
  };
  if (Array.isArray(card.content_inputs)) {
    next.content_inputs = withEntry(
      card.content_inputs,
      definition.id,
      keep && value ? { ...value, input_sort: definition.sort } : null,
      definition.sort,
    );
  }
  return next;
}

export interface ValueWriteContext {
  readonly queryClient: QueryClient;
  readonly cardId: number;
  readonly definition: FieldDefinition;
  readonly current: FieldValue | undefined;
  /** The editor's own state, written with the caches and put back on failure. */
  readonly applyToEditor?: (value: FieldValue | undefined) => void;
}

/** Writes a value into every copy of the item at once, and into the caches, before `request`. */
export async function writeEverywhere<T>(
  context: ValueWriteContext,
  value: FieldValue | null,
  request: () => Promise<T>,
): Promise<T> {
  const { queryClient, cardId, definition, current, applyToEditor } = context;
  const keys = cardCacheKeys(queryClient, cardId);
  try {
    return await optimisticWrite(
      queryClient,
      keys,
      () => {
        applyToEditor?.(value ?? undefined);
        patchCardEverywhere(queryClient, cardId, (card) => withValue(card, definition, value));
      },
      request,
    );
  } catch (failure) {
    applyToEditor?.(current);
    throw failure;
  }
}

/**
 * The one routine every editor calls. Gives up (answering null) without a positive field or item
 * id; otherwise writes the editor and every cache at once, sends the change, and restores
 * everything on failure (rethrowing it). Answers the saved value, with the id the service named.
 */
export async function writeFieldValue(
  context: ValueWriteContext,
  change: ValueChange,
): Promise<FieldValue | null> {
  const { definition, current, cardId } = context;
  if (positiveId(definition.id) === null || positiveId(cardId) === null) return null;
  const plan = valueRequest(definition, cardId, current, change);
  const next = nextValue(definition, current, change);
  if (plan.kind === 'none') return next;
  if (plan.kind === 'clear') {
    await writeEverywhere(context, null, () => fieldService.clearValue(plan.valueId));
    return null;
  }
  const answeredId = await writeEverywhere(context, next, () => fieldService.writeValue(plan.body));
  if (answeredId === null || answeredId === next.id) return next;
  const saved = { ...next, id: answeredId };
  context.applyToEditor?.(saved);
  patchCardEverywhere(context.queryClient, cardId, (card) => withValue(card, definition, saved));
  return saved;
}
