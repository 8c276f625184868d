import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { readStoredUuid } from '../api/request-scope';
import { SELECTED_ENTERPRISE_KEY } from '../api/api-client';
import { Splash } from '../boot/Splash';
import { useServiceLanguage, useServiceTheme } from '../preferences/use-preference-queries';
import { useAuth } from '../session/auth-context';

/**
 * Holds the splash until the translation file is in and, for a signed-in user with a company
 * selected, until the user's language has been read from the service.
 */
export function LanguageGate({ children }: { readonly children: ReactNode }) {
  const { ready } = useTranslation();
  const { user } = useAuth();
  // The company owner keeps the selection in session storage.
  const companySelected = readStoredUuid(sessionStorage, SELECTED_ENTERPRISE_KEY) !== null;
  const enabled = user !== null && companySelected;
  const language = useServiceLanguage(enabled, user !== null);
  useServiceTheme(enabled);

  if (!ready || (enabled && language.isLoading)) return <Splash />;
  return children;
}
