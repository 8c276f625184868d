import en from '../../assets/locales/en/translation.json';
import ptBR from '../../assets/locales/pt-BR/translation.json';

/** Portuguese is the interface's default language. */
export const DEFAULT_LANGUAGE = 'pt-BR';

export type Catalogue = typeof ptBR;

/** The translation files, also shipped as-is under dist/locales/<lang>/translation.json. */
export const catalogues: Readonly<Record<'pt-BR' | 'en', Catalogue>> = { 'pt-BR': ptBR, en };

export const defaultCatalogue: Catalogue = catalogues[DEFAULT_LANGUAGE];
