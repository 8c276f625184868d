import { useMemo, type ReactNode } from 'react';
import { Outlet } from 'react-router';
import { useEnvironment } from './environments/environment-context';
import { EnvironmentDialogsProvider } from './environments/EnvironmentDialogsProvider';
import { EnvironmentProvider } from './environments/EnvironmentProvider';
import type { SelectionAccess } from './environments/selection-access';
import { ItemRealtimeHandlers } from './items/ItemRealtimeHandlers';
import { WorkRealtimeHandlers } from './realtime/WorkRealtimeHandlers';

/** The environment dialogs, showing their edits in the selected environment at once. */
function DialogsOfSelection({ children }: { readonly children: ReactNode }) {
  const { environment, selectEnvironment, refreshEnvironment } = useEnvironment();
  const selection = useMemo<SelectionAccess>(
    () => ({
      selected: environment,
      show: selectEnvironment,
      clear: () => {
        selectEnvironment(null);
      },
      refresh: () => {
        void refreshEnvironment();
      },
    }),
    [environment, selectEnvironment, refreshEnvironment],
  );
  return <EnvironmentDialogsProvider selection={selection}>{children}</EnvironmentDialogsProvider>;
}

/**
 * What the company screens share: the open environment, the environment dialogs and the work
 * area's realtime handlers. It wraps the shell, so that the sidebar reaches them as well as the
 * screens; the environment owner acts only once the address's company is the selected one.
 */
export function WorkProviders() {
  return (
    <EnvironmentProvider>
      <DialogsOfSelection>
        <WorkRealtimeHandlers />
        <ItemRealtimeHandlers />
        <Outlet />
      </DialogsOfSelection>
    </EnvironmentProvider>
  );
}
