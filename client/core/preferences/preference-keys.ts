/** Cache keys of the user's preferences. */
export const LANG_QUERY_KEY = ['lang'] as const;
export const THEME_QUERY_KEY = ['theme'] as const;

export const PREFERENCE_STALE_MS = 5 * 60_000;
/** The language is read again this often while the page is visible. */
export const LANGUAGE_REFETCH_MS = 240_000;
