import { format } from 'date-fns';
import { z } from 'zod';
import type { CreateCardBody, CreatePrivateCardBody } from '../card-service';

export const NEW_ITEM_TARGETS = ['here', 'environment', 'subtask', 'private'] as const;
export type NewItemTarget = (typeof NEW_ITEM_TARGETS)[number];

/** The new-item dialog's form; the title is required, the other choices depend on the target. */
export const newItemSchema = z.object({
  target: z.enum(NEW_ITEM_TARGETS),
  title: z.string().trim().min(1, 'title_required'),
  environmentId: z.number().nullable(),
  sectionId: z.number().nullable(),
  parent: z.object({ id: z.number(), title: z.string(), environmentId: z.number() }).nullable(),
  day: z.date().nullable(),
  assigneeIds: z.array(z.number()),
  priority: z.enum(['Urgente', 'Alta', 'Média', 'Baixa']).nullable(),
});
export type NewItemValues = z.output<typeof newItemSchema>;

export interface NewItemContext {
  readonly userId: number;
  readonly companyId: number;
}

export type NewItemRequest =
  | { readonly kind: 'warning'; readonly message: string }
  | { readonly kind: 'card'; readonly body: CreateCardBody }
  | { readonly kind: 'private'; readonly body: CreatePrivateCardBody };

const dayText = (day: Date | null) => (day ? format(day, 'yyyy-MM-dd') : null);

/**
 * The request the dialog sends. An item in an environment goes first in its section with the list
 * refresh fields, so that the answer carries the section's first page; a subtask has no section of
 * its own; a private item is created for its first assignee, else for oneself. The due value is
 * never sent as a completion moment: a new item is pending.
 */
export function newItemRequest(values: NewItemValues, context: NewItemContext): NewItemRequest {
  const day = dayText(values.day);
  if (values.target === 'private') {
    return {
      kind: 'private',
      body: {
        title: values.title.trim(),
        description: '',
        priority: values.priority,
        date: day ?? '',
        enterprise_id: context.companyId,
        user_id: values.assigneeIds[0] ?? context.userId,
      },
    };
  }
  const common = {
    title: values.title.trim(),
    description: '',
    user_id: context.userId,
    checklist: 0 as const,
    top: true,
    annotation: '',
    responsables: values.assigneeIds,
    due_date: day ? `${day} 00:00:00` : null,
    date: day,
  };
  if (values.target === 'subtask') {
    if (!values.parent) return { kind: 'warning', message: 'select_a_task' };
    return {
      kind: 'card',
      body: {
        ...common,
        pipeline_id: null,
        environment_id: values.parent.environmentId,
        parent_card_id: Math.abs(values.parent.id),
      },
    };
  }
  if (values.environmentId === null) return { kind: 'warning', message: 'select_an_environment' };
  if (values.sectionId === null) return { kind: 'warning', message: 'select_a_pipeline' };
  return {
    kind: 'card',
    body: {
      ...common,
      pipeline_id: values.sectionId,
      environment_id: values.environmentId,
      parent_card_id: null,
      refresh_pipeline: true,
      list_page: 1,
      list_per_page: 20,
      list_order: 'asc',
      list_sort_by: 'sort',
      search: '',
      filters: {},
    },
  };
}
