export type ShellShortcut = 'toggle-search' | 'new-note';

export interface ShortcutKeys {
  readonly key: string;
  readonly metaKey: boolean;
  readonly ctrlKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
}

/**
 * Command or Control with K (without Alt) toggles the global search; with N (without Alt or
 * Shift) opens a new note, except on the notes pages, which have their own.
 */
export function shortcutFor(keys: ShortcutKeys, pathname: string): ShellShortcut | null {
  if (!(keys.metaKey || keys.ctrlKey) || keys.altKey) return null;
  const key = keys.key.toLowerCase();
  if (key === 'k') return 'toggle-search';
  if (key === 'n' && !keys.shiftKey && !pathname.includes('/notes')) return 'new-note';
  return null;
}
