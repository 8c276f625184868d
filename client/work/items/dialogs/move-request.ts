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
  | {
      readonly kind: 'environment';
      readonly path: '/card/move-environment' | '/subtask/move-environment';
      readonly body: {
        readonly card_id: number;
        readonly pipeline_id: number;
        readonly destination_environment_id: number;
        readonly options: { readonly copy_data: true; readonly copy_files: true };
      };
    }
  | {
      readonly kind: 'parent';
      readonly path: string;
      readonly body: { readonly pipeline_id: null; readonly parent_card_id: number };
    };

export const MOVE_NEEDS_TARGET = 'Você deve selecionar uma pipeline ou uma tarefa!';

/**
 * The move dialog's request: a section (with its environment) moves the item there, its data and
 * files along; otherwise a chosen item becomes its parent. An item is never its own parent.
 */
export function moveRequest(item: MovedItem, choice: MoveChoice): MoveRequest {
  if (choice.environmentId !== null && choice.sectionId !== null) {
    return {
      kind: 'environment',
      path: item.parent_card_id ? '/subtask/move-environment' : '/card/move-environment',
      body: {
        card_id: item.id,
        pipeline_id: choice.sectionId,
        destination_environment_id: choice.environmentId,
        options: { copy_data: true, copy_files: true },
      },
    };
  }
  if (choice.parentId !== null && Math.abs(choice.parentId) !== item.id) {
    return {
      kind: 'parent',
      path: `/task/move-subtask/${String(item.id)}`,
      body: { pipeline_id: null, parent_card_id: Math.abs(choice.parentId) },
    };
  }
  return { kind: 'warning', message: MOVE_NEEDS_TARGET };
}
