import { useQueryClient } from '@tanstack/react-query';
import { lazy, Suspense, useCallback, useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { ConfirmDialog } from './ConfirmDialog';
import { EnvironmentDialogsContext, type EnvironmentDialogs } from './environment-dialogs';
import type { Environment } from './environment-types';
import { refreshEnvironmentLists } from './refresh-caches';
import {
  NO_SELECTION_OWNER,
  SelectionAccessContext,
  useSelectionAccess,
  type SelectionAccess,
} from './selection-access';
import { useDeleteEnvironment } from './use-delete-environment';

// The dialogs and their pickers load on first use, not with the company frame.
const CreateEnvironmentDialog = lazy(() =>
  import('./CreateEnvironmentDialog').then((m) => ({ default: m.CreateEnvironmentDialog })),
);
const EditEnvironmentDialog = lazy(() =>
  import('./EditEnvironmentDialog').then((m) => ({ default: m.EditEnvironmentDialog })),
);
const EnvironmentIconDialog = lazy(() =>
  import('./EnvironmentIconDialog').then((m) => ({ default: m.EnvironmentIconDialog })),
);
const EnvironmentSettingsSheet = lazy(() =>
  import('./EnvironmentSettingsSheet').then((m) => ({ default: m.EnvironmentSettingsSheet })),
);
const ShareEnvironmentDialog = lazy(() =>
  import('../members/ShareEnvironmentDialog').then((m) => ({
    default: m.ShareEnvironmentDialog,
  })),
);

type OpenDialog =
  | { readonly kind: 'create'; readonly replaceEnvironmentId?: number | undefined }
  | {
      readonly kind: 'edit' | 'icon' | 'settings' | 'share' | 'delete';
      readonly environment: Environment;
    };

export interface EnvironmentDialogsProviderProps {
  readonly children: ReactNode;
  /** The selected environment's owner, so that edits show in the open screen at once. */
  readonly selection?: SelectionAccess;
}

/** Holds the environment dialogs (one open at a time) and offers their openers. */
export function EnvironmentDialogsProvider({
  children,
  selection = NO_SELECTION_OWNER,
}: EnvironmentDialogsProviderProps) {
  const [open, setOpen] = useState<OpenDialog | null>(null);
  const dialogs = useMemo<EnvironmentDialogs>(
    () => ({
      openCreate: (options) => {
        setOpen({ kind: 'create', replaceEnvironmentId: options?.replaceEnvironmentId });
      },
      openEdit: (environment) => {
        setOpen({ kind: 'edit', environment });
      },
      openIcon: (environment) => {
        setOpen({ kind: 'icon', environment });
      },
      openSettings: (environment) => {
        setOpen({ kind: 'settings', environment });
      },
      openShare: (environment) => {
        setOpen({ kind: 'share', environment });
      },
      confirmDelete: (environment) => {
        setOpen({ kind: 'delete', environment });
      },
    }),
    [],
  );
  return (
    <SelectionAccessContext.Provider value={selection}>
      <EnvironmentDialogsContext.Provider value={dialogs}>
        {children}
        {open && <OpenEnvironmentDialog open={open} setOpen={setOpen} />}
      </EnvironmentDialogsContext.Provider>
    </SelectionAccessContext.Provider>
  );
}

interface OpenEnvironmentDialogProps {
  readonly open: OpenDialog;
  readonly setOpen: (open: OpenDialog | null) => void;
}

function OpenEnvironmentDialog({ open, setOpen }: OpenEnvironmentDialogProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const selection = useSelectionAccess();
  const [deleting, setDeleting] = useState(false);
  const close = useCallback(() => {
    setOpen(null);
  }, [setOpen]);
  const onOpenChange = (next: boolean) => {
    if (!next) close();
  };
  const openReplacement = useCallback(
    (environment: Environment) => {
      setOpen({ kind: 'create', replaceEnvironmentId: environment.id });
    },
    [setOpen],
  );
  const deleteEnvironment = useDeleteEnvironment(openReplacement);

  if (open.kind === 'create') {
    return (
      <Suspense fallback={null}>
        <CreateEnvironmentDialog
          open
          onOpenChange={onOpenChange}
          replaceEnvironmentId={open.replaceEnvironmentId}
        />
      </Suspense>
    );
  }

  // The open screen's record is the freshest copy of the same environment.
  const environment =
    selection.selected?.id === open.environment.id ? selection.selected : open.environment;
  const onEnvironmentChanged = () => {
    if (selection.selected?.id === environment.id) selection.refresh();
    if (enterprise) refreshEnvironmentLists(queryClient, enterprise.id);
  };
  const onLeft = () => {
    close();
    if (enterprise) refreshEnvironmentLists(queryClient, enterprise.id);
    // A private environment is out of reach once left.
    if (environment.permission === 'private' && selection.selected?.id === environment.id) {
      selection.clear();
      if (enterprise) void navigate(`/c/${enterprise.uuid}`);
    } else {
      onEnvironmentChanged();
    }
  };

  switch (open.kind) {
    case 'edit':
      return (
        <Suspense fallback={null}>
          <EditEnvironmentDialog environment={environment} open onOpenChange={onOpenChange} />
        </Suspense>
      );
    case 'icon':
      return (
        <Suspense fallback={null}>
          <EnvironmentIconDialog environment={environment} open onOpenChange={onOpenChange} />
        </Suspense>
      );
    case 'settings':
      return (
        <Suspense fallback={null}>
          <EnvironmentSettingsSheet
            environment={environment}
            open
            onOpenChange={onOpenChange}
            onEnvironmentChanged={onEnvironmentChanged}
            onLeft={onLeft}
          />
        </Suspense>
      );
    case 'share':
      return (
        <Suspense fallback={null}>
          <ShareEnvironmentDialog
            environment={environment}
            open
            onOpenChange={onOpenChange}
            onEnvironmentChanged={onEnvironmentChanged}
            onLeft={onLeft}
          />
        </Suspense>
      );
    case 'delete':
      return (
        <ConfirmDialog
          open
          title={t('environment_dialogs.delete_environment', { name: environment.name })}
          description={t('do_you_really_want_to_delete_the_environment')}
          cancelLabel={t('cancel')}
          confirmLabel={t('environment_dialogs.delete')}
          danger
          busy={deleting}
          testId="delete-environment-dialog"
          onCancel={close}
          onConfirm={() => {
            setDeleting(true);
            void deleteEnvironment(environment).then((outcome) => {
              setDeleting(false);
              if (outcome !== 'replace') close();
            });
          }}
        />
      );
  }
}
