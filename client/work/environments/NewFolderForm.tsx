import { zodResolver } from '@hookform/resolvers/zod';
import { useQueryClient } from '@tanstack/react-query';
import { useForm, useWatch } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { z } from 'zod';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { Button } from '../../core/ui/Button';
import { TextField } from '../../core/ui/TextField';
import { folderService } from '../folders/folder-service';
import { IconPopover } from './IconPopover';
import { refreshEnvironmentLists } from './refresh-caches';

const schema = z.object({
  name: z.string().trim().min(1, 'error_name_required'),
  emoji: z.string(),
});
type Values = z.input<typeof schema>;

export interface NewFolderFormProps {
  readonly onDone: () => void;
  readonly onCancel: () => void;
}

/** A new folder at the root of the sidebar, with its emoji. */
export function NewFolderForm({ onDone, onCancel }: NewFolderFormProps) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const form = useForm<Values, unknown, z.output<typeof schema>>({
    resolver: zodResolver(schema),
    defaultValues: { name: '', emoji: '' },
  });
  const { errors, isSubmitting } = form.formState;
  const emoji = useWatch({ control: form.control, name: 'emoji' });

  const submit = form.handleSubmit(async (values) => {
    if (!enterprise) return;
    try {
      await folderService.create({
        name: values.name,
        parent_id: null,
        enterprise_id: enterprise.id,
        emoji: values.emoji,
      });
      toast.success(t('folder_registered_successfully'));
      onDone();
    } catch {
      toast.error(t('an_unexpected_error_occurred'));
    } finally {
      refreshEnvironmentLists(queryClient, enterprise.id);
    }
  });

  return (
    <form className="space-y-4" noValidate onSubmit={(event) => void submit(event)}>
      <div className="flex items-end gap-2">
        <IconPopover
          label={t('environment_dialogs.choose_emoji')}
          color=""
          emoji={emoji}
          onEmoji={(next) => {
            form.setValue('emoji', next, { shouldDirty: true });
          }}
        />
        <TextField
          className="flex-1"
          label={t('folder_name')}
          autoFocus
          error={errors.name?.message ? t(errors.name.message) : null}
          {...form.register('name')}
        />
      </div>
      <div className="flex justify-end gap-2">
        <Button variant="secondary" onClick={onCancel}>
          {t('cancel')}
        </Button>
        <Button type="submit" loading={isSubmitting}>
          {t('environment_dialogs.create_folder')}
        </Button>
      </div>
    </form>
  );
}
