import { normaliseTheme, resolvedThemeClass, THEME_STORAGE_KEY, type Theme } from './theme';
import { canAnimatePageTransition } from './view-transition';

const DARK_QUERY = '(prefers-color-scheme: dark)';

function readStoredTheme(): Theme {
  try {
    return normaliseTheme(window.localStorage.getItem(THEME_STORAGE_KEY));
  } catch {
    return normaliseTheme(null);
  }
}

let current: Theme = readStoredTheme();
const listeners = new Set<() => void>();

function systemPrefersDark(): boolean {
  return window.matchMedia(DARK_QUERY).matches;
}

/** Suspends every style transition for one frame so that the colours change at once. */
function withoutTransitions(change: () => void): void {
  const style = document.createElement('style');
  style.textContent = '*,*::before,*::after{transition:none!important}';
  document.head.appendChild(style);
  change();
  // Reading a computed style flushes the change before the transitions come back.
  window.getComputedStyle(document.documentElement).getPropertyValue('color');
  window.requestAnimationFrame(() => {
    style.remove();
  });
}

/** Puts the theme's class on the root element. */
export function applyThemeClass(theme: Theme): void {
  const root = document.documentElement;
  const resolved = resolvedThemeClass(theme, systemPrefersDark());
  if (root.classList.contains(resolved) && !root.classList.contains(otherClass(resolved))) return;
  withoutTransitions(() => {
    root.classList.remove(otherClass(resolved));
    root.classList.add(resolved);
  });
}

function otherClass(theme: 'light' | 'dark'): 'light' | 'dark' {
  return theme === 'light' ? 'dark' : 'light';
}

function notify(): void {
  for (const listener of listeners) listener();
}

export function getTheme(): Theme {
  return current;
}

export function subscribeTheme(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export interface SetThemeOptions {
  /** Inside an animated page transition, when the platform offers one and motion is welcome. */
  readonly animate?: boolean;
}

/** Applies the theme, stores it under `theme` and tells the screens. */
export function setTheme(value: Theme, options: SetThemeOptions = {}): void {
  current = value;
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, value);
  } catch {
    // The theme still applies for this page.
  }
  const apply = () => {
    applyThemeClass(value);
  };
  if (options.animate === true && canAnimatePageTransition()) document.startViewTransition(apply);
  else apply();
  notify();
}

/**
 * Applies the stored theme and keeps it applied: follows the operating system for "system" and
 * changes of `theme` made in another tab (a removal means the light theme). Returns the stop.
 */
export function startThemeSync(): () => void {
  current = readStoredTheme();
  applyThemeClass(current);

  const media = window.matchMedia(DARK_QUERY);
  const onSystemChange = () => {
    if (current === 'system') applyThemeClass(current);
  };
  const onStorage = (event: StorageEvent) => {
    if (event.storageArea !== window.localStorage) return;
    if (event.key !== THEME_STORAGE_KEY && event.key !== null) return;
    current = normaliseTheme(event.key === null ? null : event.newValue);
    applyThemeClass(current);
    notify();
  };
  media.addEventListener('change', onSystemChange);
  window.addEventListener('storage', onStorage);
  return () => {
    media.removeEventListener('change', onSystemChange);
    window.removeEventListener('storage', onStorage);
  };
}
