const normalised = (name: string) => name.trim().toLocaleLowerCase();

export interface NamedLabel {
  readonly id: number;
  readonly name: string;
}

export type LabelChoice<L extends NamedLabel> =
  | { readonly kind: 'existing'; readonly label: L }
  | { readonly kind: 'new'; readonly name: string }
  | { readonly kind: 'none' };

/**
 * What typing a name in the label menu does: an existing label of that name (trimmed, without
 * case) is put on the item, another name creates the label first, blank does nothing.
 */
export function labelChoice<L extends NamedLabel>(
  labels: readonly L[],
  typed: string,
): LabelChoice<L> {
  const name = typed.trim();
  if (name === '') return { kind: 'none' };
  const label = labels.find((candidate) => normalised(candidate.name) === normalised(name));
  return label ? { kind: 'existing', label } : { kind: 'new', name };
}
