import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { LANG_QUERY_KEY } from '../preferences/preference-keys';
import { preferencesService } from '../preferences/preferences-service';
import { setInterfaceLanguage } from './i18n';
import { DEFAULT_LANGUAGE, interfaceLanguageFor } from './language';
import { LanguageContext, type LanguageContextValue } from './language-context';

/** Owns the language choices offered to screens. */
export function LanguageProvider({ children }: { readonly children: ReactNode }) {
  const { i18n } = useTranslation();
  const queryClient = useQueryClient();
  const language = i18n.resolvedLanguage ?? DEFAULT_LANGUAGE;

  // The page says which language it is in (screen readers, the browser's own tools).
  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);

  const value = useMemo<LanguageContextValue>(
    () => ({
      language,
      changeLanguage: async (next) => {
        const chosen = interfaceLanguageFor(next);
        if (!chosen) return;
        await setInterfaceLanguage(chosen);
        queryClient.setQueryData(LANG_QUERY_KEY, chosen);
        try {
          await preferencesService.saveLanguage(chosen);
        } catch {
          // The interface keeps the user's choice; the next read corrects it if needed.
        }
        await queryClient.invalidateQueries({ queryKey: LANG_QUERY_KEY, refetchType: 'none' });
      },
      changeLanguageLocally: (next) => setInterfaceLanguage(next),
    }),
    [language, queryClient],
  );

  return <LanguageContext value={value}>{children}</LanguageContext>;
}
