/** Languages of the interface; Portuguese is the default and the fallback. */
export const SUPPORTED_LANGUAGES = ['pt-BR', 'en'] as const;
export type SupportedLanguage = (typeof SUPPORTED_LANGUAGES)[number];
export const DEFAULT_LANGUAGE: SupportedLanguage = 'pt-BR';

/** Local-storage key (and cookie name) of the chosen language. */
export const LANGUAGE_STORAGE_KEY = 'i18nextLng';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** Trims, turns the first underscore into a hyphen and spells "pt-br" as "pt-BR". */
export function normaliseLanguage(raw: string): string {
  const text = raw.trim().replace('_', '-');
  return text.toLowerCase() === 'pt-br' ? 'pt-BR' : text;
}

/** The interface language a code stands for: any "en..." is English, any "pt..." Portuguese. */
export function interfaceLanguageFor(code: string): SupportedLanguage | null {
  const lower = code.trim().toLowerCase();
  if (lower.startsWith('en')) return 'en';
  if (lower.startsWith('pt')) return 'pt-BR';
  return null;
}

/** The `lang` sent with sign-in, sign-up and password requests. */
export function requestLanguageCode(current: string | undefined): 'en' | 'pt-BR' {
  return current?.startsWith('en') ? 'en' : 'pt-BR';
}

function firstText(...values: unknown[]): string {
  for (const value of values) if (typeof value === 'string') return value;
  return '';
}

/** The language in an answer of GET /user-language: a text, or a record naming it. */
export function languageFromAnswer(body: unknown): string {
  if (typeof body === 'string') return body;
  if (!isRecord(body)) return '';
  const preferences = isRecord(body.preferences) ? body.preferences : {};
  return firstText(body.language, body.message, preferences.language);
}

/** The theme in an answer of GET /user-theme: a text, or a record naming it. */
export function themeFromAnswer(body: unknown): string {
  if (typeof body === 'string') return body;
  if (!isRecord(body)) return '';
  const preferences = isRecord(body.preferences) ? body.preferences : {};
  return firstText(body.desktop_theme, body.theme, body.message, preferences.desktop_theme);
}
