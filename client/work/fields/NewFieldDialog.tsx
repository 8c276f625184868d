import { zodResolver } from '@hookform/resolvers/zod';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Plus, Trash2 } from 'lucide-react';
import { useId } from 'react';
import { useFieldArray, useForm, useWatch } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import type { z } from 'zod';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { TextField } from '../../core/ui/TextField';
import { environmentService } from '../environments/environment-service';
import { environmentsKey, fieldDefinitionsKey, WORK_STALE_MS } from '../work-keys';
import { fieldService } from './field-service';
import { randomOptionColor } from './field-types';
import { EDITOR_BOX } from './editors/editor-props';
import {
  CREATABLE_TYPES,
  newFieldBody,
  newFieldSchema,
  type NewFieldValues,
} from './new-field-form';

export interface NewFieldDialogProps {
  readonly environmentId: number;
  readonly open: boolean;
  readonly onOpenChange: (open: boolean) => void;
}

const EMPTY: NewFieldValues = { name: '', type: '', relationEnvironmentId: null, options: [] };

/** "Adicionar campo": a custom field of the environment, with options or a related environment. */
export function NewFieldDialog({ environmentId, open, onOpenChange }: NewFieldDialogProps) {
  const { t } = useTranslation();
  const ids = useId();
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const companyId = enterprise?.id ?? 0;
  const form = useForm<NewFieldValues, unknown, z.output<typeof newFieldSchema>>({
    resolver: zodResolver(newFieldSchema),
    defaultValues: EMPTY,
  });
  const options = useFieldArray({ control: form.control, name: 'options' });
  const type = useWatch({ control: form.control, name: 'type' });
  const environments = useQuery({
    queryKey: environmentsKey(companyId),
    queryFn: () => environmentService.list(companyId),
    enabled: open && type === 'relation' && companyId > 0,
    staleTime: WORK_STALE_MS,
  });
  const { errors, isSubmitting } = form.formState;
  const problem =
    errors.type?.message ?? errors.relationEnvironmentId?.message ?? errors.options?.message;

  const close = (next: boolean) => {
    if (!next) form.reset(EMPTY);
    onOpenChange(next);
  };

  const submit = form.handleSubmit(async (values) => {
    try {
      await fieldService.create(newFieldBody(values, companyId, environmentId));
      await queryClient.invalidateQueries({ queryKey: fieldDefinitionsKey(environmentId) });
      close(false);
    } catch {
      toast.error(t('unable_to_create_fields'));
    }
  });

  return (
    <Dialog
      open={open}
      onOpenChange={close}
      title={t('Adicionar campo')}
      description={t('Crie um novo campo personalizado para este ambiente.')}
      testId="new-field-dialog"
    >
      <form className="space-y-4" noValidate onSubmit={(event) => void submit(event)}>
        <TextField
          label={t('Nome do campo')}
          error={errors.name?.message ? t(errors.name.message) : undefined}
          {...form.register('name')}
        />
        <div className="space-y-1">
          <label htmlFor={`${ids}-type`} className="block text-sm font-medium">
            {t('Tipo do campo')}
          </label>
          <select
            id={`${ids}-type`}
            className={EDITOR_BOX}
            {...form.register('type', {
              onChange: (event: { target: { value: string } }) => {
                if (event.target.value === 'select' && options.fields.length === 0) {
                  options.append({ content: '', color: randomOptionColor() });
                }
              },
            })}
          >
            <option value="">{t('field_choose_type')}</option>
            {CREATABLE_TYPES.map(([value, label]) => (
              <option key={value} value={value}>
                {t(label)}
              </option>
            ))}
          </select>
        </div>
        {type === 'relation' && (
          <div className="space-y-1">
            <label htmlFor={`${ids}-environment`} className="block text-sm font-medium">
              {t('Ambiente')}
            </label>
            <select
              id={`${ids}-environment`}
              className={EDITOR_BOX}
              {...form.register('relationEnvironmentId', {
                setValueAs: (value: string) => (value === '' ? null : Number(value)),
              })}
            >
              <option value="">{t('select_an_environment')}</option>
              {(environments.data ?? []).map((environment) => (
                <option key={environment.id} value={environment.id}>
                  {environment.name}
                </option>
              ))}
            </select>
          </div>
        )}
        {type === 'select' && (
          <fieldset className="space-y-2">
            <legend className="text-sm font-medium">{t('field_options')}</legend>
            {options.fields.map((option, index) => (
              <div key={option.id} className="flex items-center gap-2">
                <span
                  aria-hidden
                  className="size-4 shrink-0 rounded-full"
                  style={{ backgroundColor: option.color }}
                />
                <input
                  aria-label={t('field_option_text', { number: index + 1 })}
                  className={EDITOR_BOX}
                  {...form.register(
                    `options.${String(index)}.content` as `options.${number}.content`,
                  )}
                />
                <button
                  type="button"
                  aria-label={t('field_remove_option', { number: index + 1 })}
                  className="rounded p-1 text-zinc-500 hover:bg-zinc-100 focus-visible:outline-2 dark:hover:bg-zinc-800"
                  onClick={() => {
                    options.remove(index);
                  }}
                >
                  <Trash2 aria-hidden className="size-4" />
                </button>
              </div>
            ))}
            <Button
              type="button"
              variant="ghost"
              onClick={() => {
                options.append({ content: '', color: randomOptionColor() });
              }}
            >
              <Plus aria-hidden className="size-4" />
              {t('field_add_option')}
            </Button>
          </fieldset>
        )}
        {problem && (
          <p role="alert" className="text-sm text-red-700 dark:text-red-400">
            {t(problem)}
          </p>
        )}
        <div className="flex justify-end gap-2">
          <Button
            type="button"
            variant="secondary"
            onClick={() => {
              close(false);
            }}
          >
            {t('cancel')}
          </Button>
          <Button type="submit" loading={isSubmitting}>
            {t('save')}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
