import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Splash } from '../boot/Splash';
import { useEnterpriseContext } from '../enterprise/enterprise-context';
import { useServiceLanguage, useServiceTheme } from '../preferences/use-preference-queries';
import { useAuth } from '../session/auth-context';

/**
 * Holds the splash until the translation file is in and, for a signed-in user with a company
 * selected, until the user's language has been read from the service.
 */
export function LanguageGate({ children }: { readonly children: ReactNode }) {
  const { ready } = useTranslation();
  const { user } = useAuth();
  const { enterprise, isEnterpriseLoading } = useEnterpriseContext();
  const enabled = user !== null && enterprise !== null && !isEnterpriseLoading;
  const language = useServiceLanguage(enabled, user !== null);
  useServiceTheme(user !== null && enterprise !== null);

  if (!ready || (enabled && language.isLoading)) return <Splash />;
  return children;
}
