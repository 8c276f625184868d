/** The colour themes a user may choose; "system" follows the operating system, live. */
export const THEMES = ['light', 'dark', 'system'] as const;
export type Theme = (typeof THEMES)[number];
export const DEFAULT_THEME: Theme = 'light';
export const THEME_STORAGE_KEY = 'theme';

/** One of the three values, trimmed; anything else is the light theme. */
export function normaliseTheme(value: unknown): Theme {
  const text = typeof value === 'string' ? value.trim() : '';
  return (THEMES as readonly string[]).includes(text) ? (text as Theme) : DEFAULT_THEME;
}

/** The class the root element gets: "system" becomes what the operating system reports. */
export function resolvedThemeClass(theme: Theme, systemPrefersDark: boolean): 'light' | 'dark' {
  if (theme === 'system') return systemPrefersDark ? 'dark' : 'light';
  return theme;
}
