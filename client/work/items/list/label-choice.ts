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

function channel(value: number): number {
  const share = value / 255;
  return share <= 0.03928 ? share / 12.92 : ((share + 0.055) / 1.055) ** 2.4;
}

/** Relative luminance of "#rrggbb" (or "#rgb"); null for anything else. */
function luminance(color: string): number | null {
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(color.trim())?.[1];
  if (!hex) return null;
  const full = hex.length === 3 ? hex.replace(/./g, '$&$&') : hex;
  const [r, g, b] = [0, 2, 4].map((at) => channel(parseInt(full.slice(at, at + 2), 16)));
  return 0.2126 * (r ?? 0) + 0.7152 * (g ?? 0) + 0.0722 * (b ?? 0);
}

/** White or near-black text on a label's colour, whichever contrasts more. */
export function labelTextColor(background: string): '#ffffff' | '#18181b' {
  const light = luminance(background);
  if (light === null) return '#ffffff';
  const dark = luminance('#18181b') ?? 0;
  return 1.05 / (light + 0.05) >= (light + 0.05) / (dark + 0.05) ? '#ffffff' : '#18181b';
}
