import type { FieldDefinition, FieldValue } from '../field-types';
import type { ValueChange } from '../value-write';

/** What every value editor receives. */
export interface ValueEditorProps {
  readonly definition: FieldDefinition;
  readonly value: FieldValue | undefined;
  /** The id of the visible label naming the field. */
  readonly labelId: string;
  readonly onWrite: (change: ValueChange) => Promise<void>;
}

export const EDITOR_BOX =
  'w-full rounded-md border border-zinc-300 bg-white px-2 py-1 text-sm text-zinc-900 focus-visible:outline-2 focus-visible:outline-brand dark:border-zinc-600 dark:bg-zinc-900 dark:text-zinc-100';
