import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { companySegmentOf, panelSizeFor } from './enterprise-layout';
import {
  EnterprisePreferencesContext,
  type EnterprisePreferencesValue,
} from './enterprise-preferences-context';
import {
  preferencesService,
  type LayoutPreferences,
  type PanelSize,
  type ViewStyle,
} from './preferences-service';

export interface EnterprisePreferencesProviderProps {
  readonly children: ReactNode;
  /** Replaced in tests; the service by default. */
  readonly service?: Pick<typeof preferencesService, 'fetchLayout' | 'saveLayout'>;
}

/** The per-company layout of the item panel, read whenever the company in the path changes. */
export function EnterprisePreferencesProvider({
  children,
  service = preferencesService,
}: EnterprisePreferencesProviderProps) {
  const { pathname } = useLocation();
  const company = companySegmentOf(pathname);
  const [layout, setLayout] = useState<LayoutPreferences>({});
  // The latest map, for restoring it when a save fails.
  const layoutRef = useRef(layout);
  useEffect(() => {
    layoutRef.current = layout;
  }, [layout]);

  useEffect(() => {
    if (company === null) return;
    let current = true;
    service.fetchLayout().then(
      (next) => {
        if (current) setLayout(next);
      },
      () => {
        // A failed read keeps the map we had.
      },
    );
    return () => {
      current = false;
    };
  }, [company, service]);

  const updateLayout = useCallback(
    async (style: ViewStyle, size: PanelSize) => {
      const previous = layoutRef.current;
      const next: LayoutPreferences = { ...previous, [style]: { card_painel_size: size } };
      layoutRef.current = next;
      setLayout(next);
      try {
        await service.saveLayout(next);
      } catch {
        layoutRef.current = previous;
        setLayout(previous);
      }
    },
    [service],
  );

  const mergePreferences = useCallback((partial: LayoutPreferences) => {
    setLayout((previous) => ({ ...previous, ...partial }));
  }, []);

  const value = useMemo<EnterprisePreferencesValue>(
    () => ({
      layout,
      getLayoutForPath: (path) => panelSizeFor(layout, path),
      updateLayout,
      mergePreferences,
    }),
    [layout, updateLayout, mergePreferences],
  );

  return <EnterprisePreferencesContext value={value}>{children}</EnterprisePreferencesContext>;
}
