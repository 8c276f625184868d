import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { catalogues } from './catalogues';
import { DEFAULT_LANGUAGE } from './language';

// Unit tests render screens in Portuguese with the real catalogues, loaded synchronously.
void i18n.use(initReactI18next).init({
  lng: DEFAULT_LANGUAGE,
  fallbackLng: DEFAULT_LANGUAGE,
  resources: {
    'pt-BR': { translation: catalogues['pt-BR'] },
    en: { translation: catalogues.en },
  },
  initAsync: false,
  interpolation: { escapeValue: false },
  react: { useSuspense: false },
});
