import { setInterfaceLanguage } from '../localisation/i18n';
import { normaliseLanguage } from '../localisation/language';
import { normaliseTheme } from './theme';
import { setTheme } from './theme-store';

/** The `preferences` record of a sign-in result or of /auth/me. */
export interface ServicePreferences {
  readonly desktop_theme?: unknown;
  readonly language?: unknown;
}

/** Stores (and applies) the theme and language the service keeps for the user. */
export function applyServicePreferences(preferences: ServicePreferences | null | undefined): void {
  if (!preferences) return;
  if (typeof preferences.desktop_theme === 'string' && preferences.desktop_theme.trim() !== '') {
    setTheme(normaliseTheme(preferences.desktop_theme));
  }
  if (typeof preferences.language === 'string' && preferences.language.trim() !== '') {
    void setInterfaceLanguage(normaliseLanguage(preferences.language));
  }
}
