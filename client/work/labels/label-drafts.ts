import type { Label } from './label-service';

/** A label as the settings screen edits it; `id` is null until it is created. */
export interface LabelDraft {
  /** Stable row key for new labels too. */
  readonly key: string;
  readonly id: number | null;
  readonly name: string;
  readonly color: string;
}

export const NEW_LABEL_COLOR = '#2563eb';

export function draftsOf(labels: readonly Label[]): LabelDraft[] {
  return [...labels]
    .sort((a, b) => a.sort - b.sort || a.id - b.id)
    .map((label) => ({
      key: `label-${String(label.id)}`,
      id: label.id,
      name: label.name,
      color: label.color,
    }));
}

export interface LabelChanges {
  readonly create: readonly { name: string; color: string }[];
  readonly update: readonly { id: number; name: string; color: string }[];
}

/** New labels to create and changed ones to save, names trimmed; blank new labels are left out. */
export function labelChanges(
  stored: readonly Label[],
  drafts: readonly LabelDraft[],
): LabelChanges {
  const byId = new Map(stored.map((label) => [label.id, label]));
  const create: { name: string; color: string }[] = [];
  const update: { id: number; name: string; color: string }[] = [];
  for (const draft of drafts) {
    const name = draft.name.trim();
    if (draft.id === null) {
      if (name !== '') create.push({ name, color: draft.color });
      continue;
    }
    const before = byId.get(draft.id);
    if (before && (before.name !== name || before.color !== draft.color) && name !== '') {
      update.push({ id: draft.id, name, color: draft.color });
    }
  }
  return { create, update };
}

/** A stored label whose name was emptied cannot be saved. */
export function hasBlankStoredName(drafts: readonly LabelDraft[]): boolean {
  return drafts.some((draft) => draft.id !== null && draft.name.trim() === '');
}
