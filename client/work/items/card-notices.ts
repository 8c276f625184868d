import { isServiceError } from '../../core/api/service-error';
import type { BulkAnswer } from './card-service';
import { isRecord, positiveId } from './card-types';

/** A translated text inside a notice's values (with its plural count). */
export interface TextRef {
  readonly textKey: string;
  readonly count: number;
}

export function isTextRef(value: unknown): value is TextRef {
  return isRecord(value) && typeof value.textKey === 'string' && typeof value.count === 'number';
}

/** A notice to show: a translation key with its values, and an optional second line. */
export interface Notice {
  readonly tone: 'success' | 'warning' | 'error';
  readonly key: string;
  readonly values?: Readonly<Record<string, unknown>>;
  readonly description?: {
    readonly key: string;
    readonly values?: Readonly<Record<string, unknown>>;
  };
  /** Text shown as is (a message of the service) instead of a translated description. */
  readonly detail?: string;
}

export type BulkAction =
  | 'delete'
  | 'move'
  | 'priority'
  | 'due_date'
  | 'status'
  | 'responsible_add'
  | 'responsible_remove'
  | 'label_add'
  | 'label_remove';

/** The error key of a bulk action whose request failed. */
export function bulkErrorKey(action: BulkAction): string {
  if (action.startsWith('responsible_')) return 'pipeline_data_bulk_responsible_error';
  if (action.startsWith('label_')) return 'pipeline_data_bulk_label_error';
  return `pipeline_data_bulk_${action}_error`;
}

/** The notice of a bulk answer: all, some or none of the items changed. */
export function bulkNotice(action: BulkAction, answer: BulkAnswer): Notice {
  const success = answer.success_ids.length;
  const failed = answer.failed.length;
  const prefix = `pipeline_data_bulk_${action}`;
  if (success > 0 && failed === 0) {
    return { tone: 'success', key: `${prefix}_success`, values: { count: success } };
  }
  if (success > 0) {
    return {
      tone: 'warning',
      key: `${prefix}_partial_title`,
      description: {
        key: 'pipeline_data_bulk_partial_description',
        values: {
          success,
          failed,
          successText: { textKey: 'pipeline_data_bulk_partial_success_text', count: success },
          failedText: { textKey: 'pipeline_data_bulk_partial_failed_text', count: failed },
        },
      },
    };
  }
  const message = answer.failed.find((entry) => entry.message !== '')?.message;
  return message
    ? { tone: 'error', key: 'pipeline_data_bulk_action_error', detail: message }
    : { tone: 'error', key: 'try_again' };
}

export interface PendingEntry {
  readonly id: number;
  readonly title: string;
  readonly priority: string | null;
  readonly responsibles: readonly unknown[];
  readonly depth: number;
}

export interface PendingGroup {
  readonly count: number;
  /** The first three, indented by depth. */
  readonly items: readonly PendingEntry[];
}

export interface PendingItems {
  readonly subtasks: PendingGroup;
  readonly checklists: PendingGroup;
}

function pendingGroup(value: unknown): PendingGroup {
  const record = isRecord(value) ? value : {};
  const items = Array.isArray(record.items) ? record.items : [];
  const entries = items.flatMap((entry): PendingEntry[] => {
    if (!isRecord(entry) || positiveId(entry.id) === null) return [];
    return [
      {
        id: positiveId(entry.id) ?? 0,
        title: typeof entry.title === 'string' ? entry.title : '',
        priority: typeof entry.priority === 'string' ? entry.priority : null,
        responsibles: Array.isArray(entry.responsibles) ? entry.responsibles : [],
        depth: Math.max(0, Math.trunc(Number(entry.depth)) || 0),
      },
    ];
  });
  const count = Number(record.count);
  return {
    count: Number.isFinite(count) && count >= entries.length ? Math.trunc(count) : entries.length,
    items: entries.slice(0, 3),
  };
}

/** The pending children of a refused completion, when the failure is one. */
export function pendingItemsOf(failure: unknown): PendingItems | null {
  const body = isServiceError(failure) ? failure.body : undefined;
  if (!isRecord(body) || body.error !== 'pending_items') return null;
  const pending = isRecord(body.pending) ? body.pending : {};
  return { subtasks: pendingGroup(pending.subtasks), checklists: pendingGroup(pending.checklists) };
}

/** Indentation of a pending entry in the dialog. */
export const PENDING_INDENT_PX = 20;
