import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';
import { CentredSpinner } from '../ui/Spinner';
import { recoverFromModuleLoadFailure } from './module-load-recovery';

/**
 * A screen in its own module, fetched the first time its route is entered. When the fetch fails
 * the page reloads (at most once per ten seconds); otherwise the placeholder stays.
 */
export function lazyScreen<Module>(
  load: () => Promise<Module>,
  pick: (module: Module) => ComponentType,
) {
  return lazy(() =>
    load().then(
      (module) => ({ default: pick(module) }),
      (error: unknown) => {
        console.error('[Boot] screen module failed to load', error);
        recoverFromModuleLoadFailure();
        return new Promise<never>(() => undefined);
      },
    ),
  );
}

/**
 * A route's element: the screen, with its placeholder shown while its module loads (a skeleton
 * shaped like the screen where it has one, else a centred spinner).
 */
export function screen(Screen: ComponentType, placeholder: ReactNode = <CentredSpinner />) {
  return (
    <Suspense fallback={placeholder}>
      <Screen />
    </Suspense>
  );
}
