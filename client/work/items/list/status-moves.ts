import type { FinishBody } from '../card-service';
import { localMoment, type CardStatus } from '../card-types';

export type StatusMove = 'complete' | 'start' | 'reopen';

export const STATUS_MOVES: readonly StatusMove[] = ['complete', 'start', 'reopen'];

/** The status a move leads to; a control offers the moves that change it. */
export const STATUS_AFTER: Readonly<Record<StatusMove, CardStatus>> = {
  complete: 'completed',
  start: 'in_progress',
  reopen: 'pending',
};

export const STATUS_NOTICE: Readonly<Record<StatusMove, string>> = {
  complete: 'task_completed_successfully',
  start: 'task_in_progress_successfully',
  reopen: 'task_reopened_successfully',
};

/** The body of PUT /card/finish for a move, with `now` as a local moment. */
export function finishBody(cardId: number, move: StatusMove, now: Date): FinishBody {
  const moment = localMoment(now);
  return {
    card_id: cardId,
    date_conclusion: move === 'complete' ? moment : null,
    progress: move === 'start' ? moment : null,
  };
}

export interface PendingEntry {
  readonly id: number;
  readonly title: string;
  readonly depth: number;
}

export interface PendingKind {
  readonly count: number;
  /** At most the first three entries. */
  readonly items: readonly PendingEntry[];
}

export interface PendingItems {
  readonly subtasks: PendingKind;
  readonly checklists: PendingKind;
}

/** Pixels of indentation per depth level in the pending dialog. */
export const PENDING_INDENT_PX = 20;
const PENDING_SHOWN = 3;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function asPendingKind(value: unknown): PendingKind {
  if (!isRecord(value)) return { count: 0, items: [] };
  const list = Array.isArray(value.items) ? (value.items as unknown[]) : [];
  const items = list.flatMap((entry): PendingEntry[] => {
    if (!isRecord(entry) || !Number.isFinite(Number(entry.id))) return [];
    const depth = Number(entry.depth);
    return [
      {
        id: Number(entry.id),
        title: typeof entry.title === 'string' ? entry.title : '',
        depth: Number.isInteger(depth) && depth > 0 ? depth : 0,
      },
    ];
  });
  const count = Number(value.count);
  return {
    count: Number.isFinite(count) && count >= items.length ? count : items.length,
    items: items.slice(0, PENDING_SHOWN),
  };
}

/** The pending children of a refused completion, or null when the refusal is another one. */
export function pendingItemsOf(body: unknown): PendingItems | null {
  if (!isRecord(body) || body.error !== 'pending_items' || !isRecord(body.pending)) return null;
  return {
    subtasks: asPendingKind(body.pending.subtasks),
    checklists: asPendingKind(body.pending.checklists),
  };
}
