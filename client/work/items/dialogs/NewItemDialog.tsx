import { zodResolver } from '@hookform/resolvers/zod';
import { useQueryClient, type InfiniteData } from '@tanstack/react-query';
import { format, isValid, parse } from 'date-fns';
import { useId } from 'react';
import { Controller, useForm, useWatch } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import type { z } from 'zod';
import { useAuth } from '../../../core/session/auth-context';
import { Button } from '../../../core/ui/Button';
import { Dialog } from '../../../core/ui/Dialog';
import { TextField } from '../../../core/ui/TextField';
import type { Environment } from '../../environments/environment-types';
import type { MemberUser } from '../../members/member-types';
import type { Pipeline } from '../../sections/section-types';
import { sectionCardsKey } from '../../work-keys';
import type { CardOperations } from '../card-operations';
import { PRIORITIES, type CardPivot, type SectionPage } from '../card-types';
import type { ListService } from '../list/list-service';
import { EnvironmentSectionFields } from './EnvironmentSectionFields';
import { ItemSearch } from './ItemSearch';
import {
  NEW_ITEM_TARGETS,
  newItemRequest,
  newItemSchema,
  type NewItemTarget,
} from './new-item-request';

const TARGET_LABEL: Readonly<Record<NewItemTarget, string>> = {
  here: 'create_task_target_here',
  environment: 'create_task_target_environment',
  subtask: 'create_task_target_subtask',
  private: 'private_for_you',
};

const PARENT_SEARCH_DELAY_MS = 300;

type Values = z.input<typeof newItemSchema>;

/**
 * The new-item dialog: an item in this environment (its section chosen), in another environment
 * and section, under a parent item, or private. "Criar e abrir" opens the new item in this
 * environment's list once created.
 */
export function NewItemDialog({
  environment,
  sections,
  companyId,
  people,
  onClose,
  onOpen,
  operations,
  service,
}: {
  readonly environment: Environment;
  readonly sections: readonly Pipeline[];
  readonly companyId: number;
  readonly people: readonly MemberUser[];
  readonly onClose: () => void;
  readonly onOpen?: (row: CardPivot) => void;
  readonly operations: CardOperations;
  readonly service: ListService;
}) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const queryClient = useQueryClient();
  const dayField = useId();
  const priorityField = useId();
  const form = useForm<Values, unknown, z.output<typeof newItemSchema>>({
    resolver: zodResolver(newItemSchema),
    defaultValues: {
      target: 'here',
      title: '',
      environmentId: environment.id,
      sectionId: sections[0]?.id ?? null,
      parent: null,
      day: new Date(),
      assigneeIds: [],
      priority: null,
    },
  });
  const target = useWatch({ control: form.control, name: 'target' });
  const { errors, isSubmitting } = form.formState;

  const submit = (andOpen: boolean) =>
    form.handleSubmit(async (values) => {
      const request = newItemRequest(
        target === 'here' ? { ...values, environmentId: environment.id } : values,
        { userId: user?.id ?? 0, companyId },
      );
      if (request.kind === 'warning') {
        toast.warning(t(request.message));
        return;
      }
      try {
        if (request.kind === 'private') {
          await service.createPrivate(request.body);
          toast.success(t('task_created_successfully'));
          onClose();
          return;
        }
        const created = await operations.create(request.body);
        onClose();
        if (!created) return;
        const sectionId = request.body.pipeline_id;
        const first =
          sectionId === null
            ? undefined
            : queryClient.getQueryData<InfiniteData<SectionPage>>(
                sectionCardsKey(environment.id, sectionId),
              );
        const row = first?.pages[0]?.data.find((entry) => entry.card_id === created.id);
        if (andOpen && row) onOpen?.(row);
      } catch {
        toast.error(
          t(request.kind === 'private' ? 'unable_to_create_a_card' : 'error_creating_task'),
        );
        onClose();
      }
    });

  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={t('create_new_task')}
      testId="new-item-dialog"
    >
      <form
        className="space-y-4"
        onSubmit={(event) => {
          event.preventDefault();
          void submit(false)();
        }}
      >
        <fieldset className="space-y-1">
          <legend className="text-sm font-medium">{t('create_task_target')}</legend>
          <div className="flex flex-wrap gap-3">
            {NEW_ITEM_TARGETS.map((option) => (
              <label key={option} className="flex items-center gap-1.5 text-sm">
                <input type="radio" value={option} {...form.register('target')} />
                {t(TARGET_LABEL[option])}
              </label>
            ))}
          </div>
        </fieldset>
        <TextField
          label={t('title')}
          // The title is what one types first.
          autoFocus
          error={errors.title ? t('title_required') : null}
          {...form.register('title')}
        />
        {(target === 'here' || target === 'environment') && (
          <Controller
            control={form.control}
            name="environmentId"
            render={({ field: environmentField }) => (
              <Controller
                control={form.control}
                name="sectionId"
                render={({ field: sectionField }) => (
                  <EnvironmentSectionFields
                    environmentId={target === 'here' ? environment.id : environmentField.value}
                    sectionId={sectionField.value}
                    {...(target === 'here' ? { lockedName: environment.name } : {})}
                    onEnvironment={environmentField.onChange}
                    onSection={sectionField.onChange}
                  />
                )}
              />
            )}
          />
        )}
        {target === 'subtask' && (
          <Controller
            control={form.control}
            name="parent"
            render={({ field }) => (
              <ItemSearch
                companyId={companyId}
                delayMs={PARENT_SEARCH_DELAY_MS}
                chosen={field.value}
                onChoose={field.onChange}
                service={service}
              />
            )}
          />
        )}
        <div className="grid grid-cols-2 gap-3">
          <Controller
            control={form.control}
            name="day"
            render={({ field }) => (
              <div className="space-y-1">
                <label htmlFor={dayField} className="block text-sm font-medium">
                  {t('due_date')}
                </label>
                <input
                  id={dayField}
                  type="date"
                  className="block w-full rounded-lg border border-zinc-300 bg-white px-3 py-2 text-sm dark:border-zinc-600 dark:bg-zinc-900"
                  value={field.value ? format(field.value, 'yyyy-MM-dd') : ''}
                  onChange={(event) => {
                    const day = parse(event.target.value, 'yyyy-MM-dd', new Date());
                    field.onChange(isValid(day) ? day : null);
                  }}
                />
              </div>
            )}
          />
          {target === 'private' && (
            <div className="space-y-1">
              <label htmlFor={priorityField} className="block text-sm font-medium">
                {t('priority')}
              </label>
              <select
                id={priorityField}
                className="block w-full rounded-lg border border-zinc-300 bg-white px-3 py-2 text-sm dark:border-zinc-600 dark:bg-zinc-900"
                {...form.register('priority', {
                  setValueAs: (value: string) => (value === '' ? null : value),
                })}
              >
                <option value="">{t('no_priority')}</option>
                {PRIORITIES.map((priority) => (
                  <option key={priority} value={priority}>
                    {t(priority)}
                  </option>
                ))}
              </select>
            </div>
          )}
        </div>
        <Controller
          control={form.control}
          name="assigneeIds"
          render={({ field }) => (
            <fieldset className="space-y-1">
              <legend className="text-sm font-medium">{t('responsibles')}</legend>
              <div className="flex max-h-28 flex-wrap gap-2 overflow-y-auto">
                {people.map((person) => (
                  <label key={person.id} className="flex items-center gap-1 text-sm">
                    <input
                      type="checkbox"
                      checked={field.value.includes(person.id)}
                      onChange={(event) => {
                        field.onChange(
                          event.target.checked
                            ? [...field.value, person.id]
                            : field.value.filter((id) => id !== person.id),
                        );
                      }}
                    />
                    {person.name}
                  </label>
                ))}
              </div>
            </fieldset>
          )}
        />
        <div className="flex justify-end gap-2">
          <Button variant="secondary" onClick={onClose}>
            {t('cancel')}
          </Button>
          {target === 'subtask' ? (
            <Button type="submit" loading={isSubmitting}>
              {t('create_task_add_subtask')}
            </Button>
          ) : (
            <>
              <Button
                variant="secondary"
                loading={isSubmitting}
                onClick={() => void submit(true)()}
              >
                {t('create_task_and_open')}
              </Button>
              <Button type="submit" loading={isSubmitting}>
                {t('create_task_only')}
              </Button>
            </>
          )}
        </div>
      </form>
    </Dialog>
  );
}
