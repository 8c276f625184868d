import { zodResolver } from '@hookform/resolvers/zod';
import { useQueryClient } from '@tanstack/react-query';
import { Controller, useForm, useWatch } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { z } from 'zod';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { TextField } from '../../core/ui/TextField';
import { useSidebar } from '../folders/use-sidebar';
import { environmentService } from './environment-service';
import type { Environment } from './environment-types';
import { FolderPicker } from './folder-picker/FolderPicker';
import { IconPopover } from './IconPopover';
import { refreshEnvironmentLists } from './refresh-caches';
import { useEnvironmentPatch } from './use-environment-patch';

const schema = z.object({
  name: z.string().trim().min(1, 'error_name_required'),
  color: z.string(),
  photo: z.string(),
  folderId: z.number().nullable(),
});
type Values = z.input<typeof schema>;

export interface EditEnvironmentDialogProps {
  readonly environment: Environment;
  readonly open: boolean;
  readonly onOpenChange: (open: boolean) => void;
}

/**
 * Renames, changes the icon of and files an environment. The screens show the change at once;
 * a refusal puts everything back.
 */
export function EditEnvironmentDialog({
  environment,
  open,
  onOpenChange,
}: EditEnvironmentDialogProps) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const sidebar = useSidebar();
  const patchEnvironment = useEnvironmentPatch();
  const form = useForm<Values, unknown, z.output<typeof schema>>({
    resolver: zodResolver(schema),
    defaultValues: {
      name: environment.name,
      color: environment.color,
      photo: environment.photo,
      folderId: environment.folder_id,
    },
  });
  const { errors } = form.formState;
  const color = useWatch({ control: form.control, name: 'color' });
  const photo = useWatch({ control: form.control, name: 'photo' });

  const submit = form.handleSubmit((values) => {
    if (!enterprise) return;
    const patch = {
      name: values.name,
      photo: values.photo,
      color: values.color,
      folder_id: values.folderId,
    };
    onOpenChange(false);
    patchEnvironment(environment.id, patch, () =>
      environmentService.update(environment.id, {
        enterprise_id: enterprise.id,
        lead: true,
        ...patch,
      }),
    )
      .catch(() => {
        toast.error(t('something_went_wrong'));
      })
      .finally(() => {
        refreshEnvironmentLists(queryClient, enterprise.id);
        void queryClient.invalidateQueries({ queryKey: ['pipelines-list'] });
      });
  });

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      testId="edit-environment-dialog"
      title={t('edit_environment')}
    >
      <form className="space-y-4" noValidate onSubmit={(event) => void submit(event)}>
        <div className="flex items-end gap-2">
          <IconPopover
            label={t('environment_dialogs.choose_icon')}
            color={color}
            emoji={photo}
            onColor={(next) => {
              form.setValue('color', next, { shouldDirty: true });
              form.setValue('photo', '', { shouldDirty: true });
            }}
            onEmoji={(next) => {
              form.setValue('photo', next, { shouldDirty: true });
              form.setValue('color', '', { shouldDirty: true });
            }}
          />
          <TextField
            className="flex-1"
            label={t('environment_name')}
            autoFocus
            error={errors.name?.message ? t(errors.name.message) : null}
            {...form.register('name')}
          />
        </div>
        <Controller
          control={form.control}
          name="folderId"
          render={({ field }) => (
            <FolderPicker
              label={t('environment_dialogs.folder')}
              folders={sidebar.data?.folders ?? []}
              value={field.value}
              onChange={field.onChange}
              scope="tree"
            />
          )}
        />
        <div className="flex justify-end gap-2">
          <Button
            variant="secondary"
            onClick={() => {
              onOpenChange(false);
            }}
          >
            {t('cancel')}
          </Button>
          <Button type="submit">{t('save_text')}</Button>
        </div>
      </form>
    </Dialog>
  );
}
