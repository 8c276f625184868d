import { useEffect } from 'react';
import { useLocation } from 'react-router';
import { shortcutFor } from './keyboard-shortcuts';
import { requestNewNote, toggleGlobalSearch } from './shell-state';

/** Command/Control+K and Command/Control+N while the shell is on screen. */
export function useShellShortcuts(): void {
  const { pathname } = useLocation();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const shortcut = shortcutFor(event, pathname);
      if (shortcut === null) return;
      event.preventDefault();
      if (shortcut === 'toggle-search') toggleGlobalSearch();
      else requestNewNote();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
    };
  }, [pathname]);
}
