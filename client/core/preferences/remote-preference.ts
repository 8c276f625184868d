import type { QueryClient } from '@tanstack/react-query';
import { setInterfaceLanguage } from '../localisation/i18n';
import { interfaceLanguageFor, normaliseLanguage } from '../localisation/language';
import { LANG_QUERY_KEY, THEME_QUERY_KEY } from './preference-keys';
import { normaliseTheme } from './theme';
import { setTheme } from './theme-store';

const HANDHELD = /iPhone|iPad|iPod|Android/;

export interface PreferenceEventData {
  readonly type?: unknown;
  readonly value?: unknown;
}

/**
 * Applies a preference changed on another device (the realtime event `user.preference.updated`).
 * Phones and tablets keep their own theme.
 */
export function applyRemotePreference(
  data: PreferenceEventData,
  queryClient: QueryClient,
  userAgent: string = navigator.userAgent,
): void {
  if (typeof data.value !== 'string') return;
  if (data.type === 'theme') {
    if (HANDHELD.test(userAgent)) return;
    const theme = normaliseTheme(data.value);
    setTheme(theme);
    queryClient.setQueryData(THEME_QUERY_KEY, theme);
  } else if (data.type === 'language') {
    const language = interfaceLanguageFor(normaliseLanguage(data.value));
    if (!language) return;
    void setInterfaceLanguage(language);
    queryClient.setQueryData(LANG_QUERY_KEY, language);
  }
}
