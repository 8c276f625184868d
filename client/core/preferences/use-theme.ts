import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useSyncExternalStore } from 'react';
import { THEME_QUERY_KEY } from './preference-keys';
import { preferencesService } from './preferences-service';
import type { Theme } from './theme';
import { getTheme, setTheme, subscribeTheme } from './theme-store';

/** The current theme and the change that also saves it on the service. */
export function useTheme(): { theme: Theme; setThemeWithSaving: (theme: Theme) => void } {
  const theme = useSyncExternalStore(subscribeTheme, getTheme);
  const queryClient = useQueryClient();
  const setThemeWithSaving = useCallback(
    (next: Theme) => {
      setTheme(next, { animate: true });
      queryClient.setQueryData(THEME_QUERY_KEY, next);
      preferencesService.saveTheme(next).catch(() => {
        // Preference writes fail silently; the interface keeps the choice.
      });
    },
    [queryClient],
  );
  return { theme, setThemeWithSaving };
}
