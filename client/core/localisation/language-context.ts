import { createContext, useContext } from 'react';

export interface LanguageContextValue {
  /** The interface language, "pt-BR" until known. */
  readonly language: string;
  /** Switches the interface, stores it, writes the cache and saves it on the service. */
  readonly changeLanguage: (language: string) => Promise<void>;
  /** Switches the interface and storage only (public screens). */
  readonly changeLanguageLocally: (language: string) => Promise<void>;
}

export const LanguageContext = createContext<LanguageContextValue | null>(null);

export function useLanguageContext(): LanguageContextValue {
  const value = useContext(LanguageContext);
  if (!value) throw new Error('useLanguageContext must be used within an EnterpriseProvider');
  return value;
}
