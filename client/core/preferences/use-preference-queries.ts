import { useQuery } from '@tanstack/react-query';
import { currentLanguage, setInterfaceLanguage } from '../localisation/i18n';
import {
  DEFAULT_LANGUAGE,
  interfaceLanguageFor,
  LANGUAGE_STORAGE_KEY,
  normaliseLanguage,
} from '../localisation/language';
import {
  LANG_QUERY_KEY,
  LANGUAGE_REFETCH_MS,
  PREFERENCE_STALE_MS,
  THEME_QUERY_KEY,
} from './preference-keys';
import { preferencesService } from './preferences-service';
import { normaliseTheme, type Theme } from './theme';
import { getTheme, setTheme } from './theme-store';

function knownLanguage(): string {
  let stored: string | null;
  try {
    stored = window.localStorage.getItem(LANGUAGE_STORAGE_KEY);
  } catch {
    stored = null;
  }
  return currentLanguage() || stored || DEFAULT_LANGUAGE;
}

/** Reads the user's language from the service and applies it; failures keep the current one. */
export async function readServiceLanguage(hasUser: boolean): Promise<string> {
  const current = knownLanguage();
  if (!hasUser) return current;
  try {
    const language = normaliseLanguage(await preferencesService.fetchLanguage());
    if (language === '') return current;
    await setInterfaceLanguage(language);
    return interfaceLanguageFor(language) ?? language;
  } catch {
    return current;
  }
}

/** Reads the user's theme from the service and applies it; unknown values mean light. */
export async function readServiceTheme(): Promise<Theme> {
  try {
    const theme = normaliseTheme(await preferencesService.fetchTheme());
    setTheme(theme);
    return theme;
  } catch {
    return getTheme();
  }
}

export function useServiceLanguage(enabled: boolean, hasUser: boolean) {
  return useQuery({
    queryKey: LANG_QUERY_KEY,
    queryFn: () => readServiceLanguage(hasUser),
    enabled,
    staleTime: PREFERENCE_STALE_MS,
    refetchOnWindowFocus: false,
    refetchInterval: LANGUAGE_REFETCH_MS,
  });
}

export function useServiceTheme(enabled: boolean) {
  return useQuery({
    queryKey: THEME_QUERY_KEY,
    queryFn: readServiceTheme,
    enabled,
    staleTime: PREFERENCE_STALE_MS,
    refetchOnWindowFocus: false,
  });
}
