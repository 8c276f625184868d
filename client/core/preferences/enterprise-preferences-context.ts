import { createContext, useContext } from 'react';
import type { LayoutPreferences, PanelSize, ViewStyle } from './preferences-service';

export interface EnterprisePreferencesValue {
  readonly layout: LayoutPreferences;
  readonly getLayoutForPath: (pathname: string) => PanelSize;
  readonly updateLayout: (style: ViewStyle, size: PanelSize) => Promise<void>;
  readonly mergePreferences: (partial: LayoutPreferences) => void;
}

export const EnterprisePreferencesContext = createContext<EnterprisePreferencesValue | null>(null);

export function useEnterprisePreferences(): EnterprisePreferencesValue {
  const value = useContext(EnterprisePreferencesContext);
  if (!value) {
    throw new Error('useEnterprisePreferences must be used within EnterprisePreferencesProvider');
  }
  return value;
}
