import { zodResolver } from '@hookform/resolvers/zod';
import * as RadixDialog from '@radix-ui/react-dialog';
import { useQueryClient } from '@tanstack/react-query';
import { X } from 'lucide-react';
import { useCallback, useEffect, type ReactNode } from 'react';
import { Controller, useForm } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { z } from 'zod';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { ENVIRONMENT_UPDATED_EVENT, listenWindowEvent } from '../../core/events/window-events';
import { Button } from '../../core/ui/Button';
import { TextField } from '../../core/ui/TextField';
import { useSidebar } from '../folders/use-sidebar';
import { FieldsSettings } from '../fields/FieldsSettings';
import { LabelsSettings } from '../labels/LabelsSettings';
import { hasRole } from '../members/environment-roles';
import { SharePanel } from '../members/SharePanel';
import { SectionsSettings } from '../sections/SectionsSettings';
import { ViewsSettings } from '../views/ViewsSettings';
import { environmentService } from './environment-service';
import { asEnvironment, type Environment } from './environment-types';
import { FolderPicker } from './folder-picker/FolderPicker';
import { refreshEnvironmentLists } from './refresh-caches';
import { useSelectionAccess } from './selection-access';

const schema = z.object({
  name: z.string().trim().min(1, 'error_name_required'),
  folderId: z.number().nullable(),
});
type Values = z.input<typeof schema>;

export interface EnvironmentSettingsSheetProps {
  readonly environment: Environment;
  readonly open: boolean;
  readonly onOpenChange: (open: boolean) => void;
  readonly onEnvironmentChanged: () => void;
  readonly onLeft: () => void;
}

function SheetSection({
  title,
  children,
}: {
  readonly title: string;
  readonly children: ReactNode;
}) {
  return (
    <section className="space-y-2 border-t border-zinc-200 pt-4 dark:border-zinc-800">
      <h3 className="text-sm font-semibold text-zinc-900 dark:text-zinc-100">{title}</h3>
      {children}
    </section>
  );
}

/** The environment's settings in a side sheet: name and folder, labels, sections, sharing, views. */
export function EnvironmentSettingsSheet({
  environment,
  open,
  onOpenChange,
  onEnvironmentChanged,
  onLeft,
}: EnvironmentSettingsSheetProps) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const sidebar = useSidebar();
  const selection = useSelectionAccess();
  const editable = hasRole(environment.user_permission?.role_environment, 'complete_access');
  const form = useForm<Values, unknown, z.output<typeof schema>>({
    resolver: zodResolver(schema),
    defaultValues: { name: environment.name, folderId: environment.folder_id },
  });
  const { errors, isSubmitting } = form.formState;

  // Someone else's change shows here unless the user is editing that very field: it arrives as
  // a fresher record of the open environment or as the window event of a changed environment.
  const follow = useCallback(
    (next: Pick<Environment, 'name' | 'folder_id'>) => {
      if (!form.getFieldState('name').isDirty) form.resetField('name', { defaultValue: next.name });
      if (!form.getFieldState('folderId').isDirty) {
        form.resetField('folderId', { defaultValue: next.folder_id });
      }
    },
    [form],
  );
  const { name, folder_id } = environment;
  useEffect(() => {
    follow({ name, folder_id });
  }, [follow, name, folder_id]);
  useEffect(
    () =>
      listenWindowEvent(ENVIRONMENT_UPDATED_EVENT, (detail) => {
        const next = asEnvironment(detail);
        if (next?.id === environment.id) follow(next);
      }),
    [environment.id, follow],
  );

  const submit = form.handleSubmit(async (values) => {
    if (!enterprise) return;
    try {
      const answer = await environmentService.update(environment.id, {
        enterprise_id: enterprise.id,
        name: values.name,
        photo: environment.photo,
        lead: true,
        color: environment.color,
        folder_id: values.folderId,
      });
      toast.success(t('name_updated_successfully'));
      if (selection.selected?.id === environment.id) {
        selection.show(
          answer ?? { ...selection.selected, name: values.name, folder_id: values.folderId },
        );
      }
      onOpenChange(false);
    } catch {
      toast.error(t('something_went_wrong'));
    } finally {
      refreshEnvironmentLists(queryClient, enterprise.id);
    }
  });

  return (
    <RadixDialog.Root open={open} onOpenChange={onOpenChange}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className="fixed inset-0 z-40 bg-zinc-950/40" />
        <RadixDialog.Content
          data-testid="environment-settings-sheet"
          className="fixed inset-y-0 right-0 z-50 flex w-full flex-col bg-white shadow-2xl md:w-[400px] dark:bg-zinc-900"
        >
          <header className="flex items-center justify-between border-b border-zinc-200 px-4 py-3 dark:border-zinc-800">
            <RadixDialog.Title className="text-base font-semibold text-zinc-900 dark:text-zinc-100">
              {t('edit_pipeline')}
            </RadixDialog.Title>
            <RadixDialog.Description className="sr-only">
              {environment.name}
            </RadixDialog.Description>
            <RadixDialog.Close
              aria-label={t('environment_dialogs.close')}
              className="rounded-md p-1.5 text-zinc-500 hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-800"
            >
              <X className="size-5" aria-hidden="true" />
            </RadixDialog.Close>
          </header>
          <div className="min-h-0 flex-1 space-y-4 overflow-y-auto p-4">
            {/* Only the name and the folder belong to the form: Enter in the parts below must not save it. */}
            <form
              id="environment-settings-form"
              noValidate
              onSubmit={(event) => void submit(event)}
              className="space-y-4"
            >
              <TextField
                label={t('environment_name')}
                readOnly={!editable}
                error={errors.name?.message ? t(errors.name.message) : null}
                {...form.register('name')}
              />
              <Controller
                control={form.control}
                name="folderId"
                render={({ field }) => (
                  <FolderPicker
                    label={t('choose_the_folder_to_move')}
                    folders={sidebar.data?.folders ?? []}
                    value={field.value}
                    onChange={field.onChange}
                    scope="top"
                    disabled={!editable}
                  />
                )}
              />
            </form>
            <SheetSection title={t('labels_text')}>
              <LabelsSettings environmentId={environment.id} editable={editable} />
            </SheetSection>
            <SheetSection title={t('custom_fields')}>
              <FieldsSettings environmentId={environment.id} editable={editable} />
            </SheetSection>
            <SheetSection title={t('columns_text')}>
              <SectionsSettings
                environmentId={environment.id}
                companyId={enterprise?.id ?? 0}
                editable={editable}
              />
            </SheetSection>
            <SheetSection title={t('privacy_and_permissions')}>
              <SharePanel
                environment={environment}
                onEnvironmentChanged={onEnvironmentChanged}
                onLeft={onLeft}
              />
            </SheetSection>
            <SheetSection title={t('types_of_visualizations')}>
              <ViewsSettings environmentId={environment.id} editable={editable} />
            </SheetSection>
          </div>
          <footer className="flex justify-end gap-2 border-t border-zinc-200 px-4 py-3 dark:border-zinc-800">
            <Button
              variant="secondary"
              onClick={() => {
                onOpenChange(false);
              }}
            >
              {t('cancel')}
            </Button>
            <Button
              type="submit"
              form="environment-settings-form"
              disabled={!editable}
              loading={isSubmitting}
            >
              {t('save_text')}
            </Button>
          </footer>
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}
