import i18n from 'i18next';
import LanguageDetector from 'i18next-browser-languagedetector';
import HttpBackend from 'i18next-http-backend';
import { initReactI18next } from 'react-i18next';
import {
  DEFAULT_LANGUAGE,
  interfaceLanguageFor,
  LANGUAGE_STORAGE_KEY,
  SUPPORTED_LANGUAGES,
} from './language';

/**
 * Starts the translations: the language is detected from storage, a cookie of the same name, the
 * entry page's language, the path and the subdomain, in that order; the translation file is
 * fetched from the client's own assets. Missing keys fall back to Portuguese, then to the call's
 * default, then to the key.
 */
export function startTranslations(): Promise<unknown> {
  return i18n
    .use(HttpBackend)
    .use(LanguageDetector)
    .use(initReactI18next)
    .init({
      supportedLngs: [...SUPPORTED_LANGUAGES],
      fallbackLng: DEFAULT_LANGUAGE,
      load: 'currentOnly',
      backend: { loadPath: '/locales/{{lng}}/{{ns}}.json' },
      detection: {
        order: ['localStorage', 'cookie', 'htmlTag', 'path', 'subdomain'],
        lookupLocalStorage: LANGUAGE_STORAGE_KEY,
        lookupCookie: LANGUAGE_STORAGE_KEY,
        caches: ['localStorage'],
      },
      interpolation: { escapeValue: false },
      // The language gate holds the splash until the file is in; screens never suspend.
      react: { useSuspense: false },
    });
}

/** Switches the interface and stores the choice; codes such as "en-US" count as English. */
export async function setInterfaceLanguage(code: string): Promise<void> {
  const language = interfaceLanguageFor(code);
  if (!language) return;
  try {
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, language);
  } catch {
    // Storage may be full or refused; the interface still switches.
  }
  if (i18n.resolvedLanguage !== language || i18n.language !== language) {
    await i18n.changeLanguage(language);
  }
}

export function currentLanguage(): string {
  return i18n.resolvedLanguage ?? i18n.language;
}

export { i18n };
