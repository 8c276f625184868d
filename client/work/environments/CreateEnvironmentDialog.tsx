import * as Tabs from '@radix-ui/react-tabs';
import { TriangleAlert } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Dialog } from '../../core/ui/Dialog';
import { NewEnvironmentForm } from './NewEnvironmentForm';
import { NewFolderForm } from './NewFolderForm';

export interface CreateEnvironmentDialogProps {
  readonly open: boolean;
  readonly onOpenChange: (open: boolean) => void;
  /** Replacement mode: the company's last environment, which the new one replaces. */
  readonly replaceEnvironmentId?: number | undefined;
}

const TAB_CLASS =
  'flex-1 rounded-md px-3 py-1.5 text-sm font-medium text-zinc-600 focus-visible:outline-2 focus-visible:outline-brand data-[state=active]:bg-white data-[state=active]:text-zinc-900 data-[state=active]:shadow dark:text-zinc-300 dark:data-[state=active]:bg-zinc-700 dark:data-[state=active]:text-zinc-100';

/** Creates a folder or an environment; replacing the last environment offers only the latter. */
export function CreateEnvironmentDialog({
  open,
  onOpenChange,
  replaceEnvironmentId,
}: CreateEnvironmentDialogProps) {
  const { t } = useTranslation();
  const close = () => {
    onOpenChange(false);
  };
  const replacing = replaceEnvironmentId !== undefined;
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      testId="create-environment-dialog"
      title={t('register_folder_or_environment')}
    >
      <div className="max-h-[75vh] space-y-4 overflow-y-auto px-0.5">
        {replacing && (
          <p
            role="alert"
            className="flex gap-2 rounded-lg bg-amber-50 p-3 text-sm text-amber-900 dark:bg-amber-950/40 dark:text-amber-200"
          >
            <TriangleAlert className="size-4 shrink-0" aria-hidden="true" />
            {t('last_environment_warning')}
          </p>
        )}
        <Tabs.Root defaultValue="environment" className="space-y-4">
          {!replacing && (
            <Tabs.List
              aria-label={t('register_folder_or_environment')}
              className="flex gap-1 rounded-lg bg-zinc-100 p-1 dark:bg-zinc-800"
            >
              <Tabs.Trigger value="environment" className={TAB_CLASS}>
                {t('environment_dialogs.environment')}
              </Tabs.Trigger>
              <Tabs.Trigger value="folder" className={TAB_CLASS}>
                {t('environment_dialogs.folder')}
              </Tabs.Trigger>
            </Tabs.List>
          )}
          <Tabs.Content value="environment" className="outline-none">
            <NewEnvironmentForm
              replaceEnvironmentId={replaceEnvironmentId}
              onDone={close}
              onCancel={close}
            />
          </Tabs.Content>
          {!replacing && (
            <Tabs.Content value="folder" className="outline-none">
              <NewFolderForm onDone={close} onCancel={close} />
            </Tabs.Content>
          )}
        </Tabs.Root>
      </div>
    </Dialog>
  );
}
