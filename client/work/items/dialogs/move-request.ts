import type { MoveEnvironmentBody } from '../card-service';

export interface MoveChoice {
  readonly environmentId: number | null;
  readonly sectionId: number | null;
  readonly parentId: number | null;
}

export interface MovedItem {
  readonly id: number;
  readonly parent_card_id: number | null;
}

export type MoveRequest =
  | { readonly kind: 'warning'; readonly message: string }
  | { readonly kind: 'environment'; readonly body: MoveEnvironmentBody; readonly subtask: boolean }
  | { readonly kind: 'parent'; readonly id: number; readonly parentId: number };

export const MOVE_NEEDS_TARGET = 'Você deve selecionar uma pipeline ou uma tarefa!';

/**
 * The move dialog's request: a section (with its environment) moves the item there, a subtask
 * by the subtask route; otherwise a chosen item becomes its parent. An item is never its own
 * parent.
 */
export function moveRequest(item: MovedItem, choice: MoveChoice): MoveRequest {
  if (choice.environmentId !== null && choice.sectionId !== null) {
    return {
      kind: 'environment',
      subtask: item.parent_card_id !== null && item.parent_card_id !== 0,
      body: {
        card_id: item.id,
        pipeline_id: choice.sectionId,
        destination_environment_id: choice.environmentId,
      },
    };
  }
  if (choice.parentId !== null && Math.abs(choice.parentId) !== item.id) {
    return { kind: 'parent', id: item.id, parentId: Math.abs(choice.parentId) };
  }
  return { kind: 'warning', message: MOVE_NEEDS_TARGET };
}
