import { zodResolver } from '@hookform/resolvers/zod';
import { useQueryClient } from '@tanstack/react-query';
import { Plus, X } from 'lucide-react';
import { Controller, useFieldArray, useForm, useWatch } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { z } from 'zod';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { useAuth } from '../../core/session/auth-context';
import { Button } from '../../core/ui/Button';
import { TextField } from '../../core/ui/TextField';
import { useSidebar } from '../folders/use-sidebar';
import { sectionService } from '../sections/section-service';
import { viewService } from '../views/view-service';
import {
  chooseColor,
  chooseEmoji,
  createEnvironmentWithSections,
  DEFAULT_ENVIRONMENT_COLOR,
  STARTING_SECTIONS,
} from './creation-plan';
import { environmentService } from './environment-service';
import { FolderPicker } from './folder-picker/FolderPicker';
import { IconPopover } from './IconPopover';
import { refreshEnvironmentLists } from './refresh-caches';

const schema = z.object({
  name: z.string().trim().min(1, 'error_name_required'),
  color: z.string(),
  emoji: z.string(),
  folderId: z.number().nullable(),
  visibility: z.enum(['public', 'private']),
  sections: z.array(z.object({ name: z.string(), color: z.string() })),
});
type Values = z.input<typeof schema>;

/** The form path of a section's field; the path type needs the index as a number. */
const sectionField = (index: number, field: 'name' | 'color') =>
  // eslint-disable-next-line @typescript-eslint/restrict-template-expressions -- a form path, not text
  `sections.${index}.${field}` as const;

export interface NewEnvironmentFormProps {
  /** The company's last environment, replaced by the new one; the folder is then not offered. */
  readonly replaceEnvironmentId?: number | undefined;
  readonly onDone: () => void;
  readonly onCancel: () => void;
}

/** Name, icon, folder, visibility and starting sections of a new environment. */
export function NewEnvironmentForm({
  replaceEnvironmentId,
  onDone,
  onCancel,
}: NewEnvironmentFormProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const { user } = useAuth();
  const sidebar = useSidebar();
  const replacing = replaceEnvironmentId !== undefined;
  const form = useForm<Values, unknown, z.output<typeof schema>>({
    resolver: zodResolver(schema),
    defaultValues: {
      name: '',
      color: DEFAULT_ENVIRONMENT_COLOR,
      emoji: '',
      folderId: null,
      visibility: 'public',
      sections: STARTING_SECTIONS.map((section) => ({
        name: t(section.nameKey),
        color: section.color,
      })),
    },
  });
  const sections = useFieldArray({ control: form.control, name: 'sections' });
  const { errors, isSubmitting } = form.formState;
  const color = useWatch({ control: form.control, name: 'color' });
  const emoji = useWatch({ control: form.control, name: 'emoji' });

  const submit = form.handleSubmit(async (values) => {
    if (!enterprise || !user) return;
    try {
      const { environment, complete } = await createEnvironmentWithSections(
        {
          name: values.name,
          icon: { color: values.color, emoji: values.emoji },
          folderId: values.folderId,
          visibility: values.visibility,
          sections: values.sections,
        },
        { userId: user.id, companyId: enterprise.id, replaceEnvironmentId },
        {
          createEnvironment: environmentService.create,
          createSection: sectionService.create,
          moveSection: (id, index, environmentId) =>
            sectionService.move(id, {
              sort: index,
              enterprise_id: enterprise.id,
              environment_id: environmentId,
            }),
          enableView: viewService.enable,
        },
      );
      toast.success(t('new_database_created_successfully'));
      if (!complete) toast.error(t('something_went_wrong'));
      refreshEnvironmentLists(queryClient, enterprise.id);
      onDone();
      void navigate(`/c/${enterprise.uuid}/e/${environment.uuid}/k`);
    } catch {
      toast.error(t('an_unexpected_error_occurred'));
    }
  });

  const setIcon = (icon: { color: string; emoji: string }) => {
    form.setValue('color', icon.color, { shouldDirty: true });
    form.setValue('emoji', icon.emoji, { shouldDirty: true });
  };

  return (
    <form className="space-y-4" noValidate onSubmit={(event) => void submit(event)}>
      <div className="flex items-end gap-2">
        <IconPopover
          label={t('environment_dialogs.choose_icon')}
          testId="new-environment-icon"
          color={color}
          emoji={emoji}
          onColor={(next) => {
            setIcon(chooseColor(next));
          }}
          onEmoji={(next) => {
            setIcon(chooseEmoji(next));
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

      {!replacing && (
        <Controller
          control={form.control}
          name="folderId"
          render={({ field }) => (
            <FolderPicker
              label={t('environment_dialogs.folder_optional')}
              folders={sidebar.data?.folders ?? []}
              value={field.value}
              onChange={field.onChange}
              scope="tree"
            />
          )}
        />
      )}

      <fieldset className="space-y-1">
        <legend className="text-sm font-medium text-zinc-700 dark:text-zinc-200">
          {t('environment_dialogs.visibility')}
        </legend>
        {(['public', 'private'] as const).map((option) => (
          <label key={option} className="flex items-start gap-2 text-sm">
            <input
              type="radio"
              value={option}
              className="mt-1 accent-brand"
              {...form.register('visibility')}
            />
            <span>
              <span className="block text-zinc-900 dark:text-zinc-100">
                {t(
                  option === 'public' ? 'share_dialog.public_title' : 'share_dialog.private_title',
                )}
              </span>
              <span className="block text-xs text-zinc-500 dark:text-zinc-400">
                {t(
                  option === 'public'
                    ? 'share_dialog.public_description'
                    : 'share_dialog.private_description',
                )}
              </span>
            </span>
          </label>
        ))}
      </fieldset>

      <fieldset className="space-y-2" data-testid="starting-sections">
        <legend className="text-sm font-medium text-zinc-700 dark:text-zinc-200">
          {t('columns_text')}
        </legend>
        {sections.fields.map((section, index) => (
          <div key={section.id} className="flex items-center gap-2">
            <Controller
              control={form.control}
              name={sectionField(index, 'color')}
              render={({ field }) => (
                <IconPopover
                  label={t('environment_dialogs.section_color', { number: index + 1 })}
                  color={field.value}
                  emoji=""
                  onColor={field.onChange}
                />
              )}
            />
            <input
              aria-label={t('environment_dialogs.section_name', { number: index + 1 })}
              className="min-w-0 flex-1 rounded-lg border border-zinc-300 bg-white px-3 py-2 text-sm outline-none focus:border-brand focus:ring-2 focus:ring-brand/30 dark:border-zinc-600 dark:bg-zinc-900"
              {...form.register(sectionField(index, 'name'))}
            />
            <button
              type="button"
              aria-label={t('environment_dialogs.remove_section', { number: index + 1 })}
              onClick={() => {
                sections.remove(index);
              }}
              className="rounded-md p-1.5 text-zinc-500 hover:bg-zinc-100 hover:text-red-600 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-800"
            >
              <X className="size-4" aria-hidden="true" />
            </button>
          </div>
        ))}
        <Button
          variant="ghost"
          onClick={() => {
            sections.append({ name: '', color: DEFAULT_ENVIRONMENT_COLOR });
          }}
        >
          <Plus className="size-4" aria-hidden="true" />
          {t('environment_dialogs.add_section')}
        </Button>
      </fieldset>

      <div className="flex justify-end gap-2">
        <Button variant="secondary" onClick={onCancel}>
          {t('cancel')}
        </Button>
        <Button type="submit" loading={isSubmitting}>
          {t('environment_dialogs.create_environment')}
        </Button>
      </div>
    </form>
  );
}
