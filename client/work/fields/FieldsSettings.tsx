import { useQueryClient } from '@tanstack/react-query';
import { Plus, Trash2 } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { Button } from '../../core/ui/Button';
import { ConfirmDialog } from '../environments/ConfirmDialog';
import { emptyFieldsHiddenKey, fieldDefinitionsKey } from '../work-keys';
import { EDITOR_BOX } from './editors/editor-props';
import { fieldService } from './field-service';
import type { DefinitionViewOption, FieldDefinition } from './field-types';
import { CREATABLE_TYPES } from './new-field-form';
import { NewFieldDialog } from './NewFieldDialog';
import { useEmptyFieldsHidden, useFieldDefinitions } from './use-fields';

/** The settings menu's four places, as the definition's `hide` and `view_option` send them. */
const PLACES = [
  ['hidden', 1, 'BOTH', 'Ocultar campo'],
  ['card', 0, 'ONLY_CARD', 'Exibir apenas no card'],
  ['detail', 0, 'ONLY_DETAIL', 'Exibir apenas em detalhes'],
  ['both', 0, 'BOTH', 'Exibir em ambos os campos'],
] as const satisfies readonly (readonly [string, 0 | 1, DefinitionViewOption, string])[];

function placeOf(definition: FieldDefinition): string {
  if (definition.hide === 1) return 'hidden';
  if (definition.view_option === 'ONLY_CARD') return 'card';
  return definition.view_option === 'ONLY_DETAIL' ? 'detail' : 'both';
}

function typeLabel(type: string): string {
  return CREATABLE_TYPES.find(([value]) => value === type)?.[1] ?? type;
}

/** The environment's custom fields in its settings: where each shows, deletion, creation. */
export function FieldsSettings({
  environmentId,
  editable,
}: {
  readonly environmentId: number;
  readonly editable: boolean;
}) {
  const { t } = useTranslation();
  const ids = useId();
  const queryClient = useQueryClient();
  const definitions = useFieldDefinitions(environmentId);
  const emptyHidden = useEmptyFieldsHidden(environmentId);
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState<FieldDefinition | null>(null);
  const reload = () =>
    queryClient.invalidateQueries({ queryKey: fieldDefinitionsKey(environmentId) });

  const place = async (definition: FieldDefinition, choice: string) => {
    const chosen = PLACES.find(([key]) => key === choice);
    if (!chosen) return;
    try {
      await fieldService.setDefinitionVisibility(definition.id, chosen[1], chosen[2]);
      window.dispatchEvent(new CustomEvent('visibility-changed'));
      await reload();
    } catch {
      toast.error(t('you_dont_have_permission'));
    }
  };

  const switchEmpty = async () => {
    const state = emptyHidden.data;
    try {
      if (state?.hidden && state.id !== null) {
        await fieldService.showEmptyFields(state.id);
        toast.success(t('empty_fields_successfully_activated'));
      } else {
        await fieldService.hideEmptyFields(environmentId);
        toast.success(t('empty_fields_successfully_hidden'));
      }
      await queryClient.invalidateQueries({ queryKey: emptyFieldsHiddenKey(environmentId) });
    } catch {
      toast.error(t('you_dont_have_permission'));
    }
  };

  return (
    <div className="space-y-2" data-testid="fields-settings">
      <ul className="space-y-2">
        {(definitions.data ?? []).map((definition) => (
          <li key={definition.id} className="flex items-center gap-2">
            <span className="min-w-0 flex-1 truncate text-sm">
              {definition.name}{' '}
              <span className="text-zinc-600 dark:text-zinc-300">
                · {t(typeLabel(definition.type))}
              </span>
            </span>
            <select
              aria-label={t('field_place', { name: definition.name })}
              className={`${EDITOR_BOX} w-auto`}
              disabled={!editable}
              value={placeOf(definition)}
              onChange={(event) => void place(definition, event.target.value)}
            >
              {PLACES.map(([key, , , label]) => (
                <option key={key} value={key}>
                  {t(label)}
                </option>
              ))}
            </select>
            {editable && (
              <button
                type="button"
                aria-label={t('field_delete', { name: definition.name })}
                className="rounded p-1 text-zinc-600 hover:bg-zinc-100 focus-visible:outline-2 dark:text-zinc-300 dark:hover:bg-zinc-800"
                onClick={() => { setDeleting(definition); }}
              >
                <Trash2 aria-hidden className="size-4" />
              </button>
            )}
          </li>
        ))}
      </ul>
      <div className="flex flex-wrap items-center gap-3">
        {editable && (
          <Button type="button" variant="ghost" onClick={() => { setCreating(true); }}>
            <Plus aria-hidden className="size-4" />
            {t('new_custom_field')}
          </Button>
        )}
        <label htmlFor={`${ids}-empty`} className="flex items-center gap-2 text-sm">
          <input
            id={`${ids}-empty`}
            type="checkbox"
            disabled={!editable || emptyHidden.isPending}
            checked={emptyHidden.data?.hidden ?? false}
            onChange={() => void switchEmpty()}
          />
          {t('hide_empty_fields')}
        </label>
      </div>
      <NewFieldDialog environmentId={environmentId} open={creating} onOpenChange={setCreating} />
      <ConfirmDialog
        open={deleting !== null}
        title={t('do_you_really_want_to_delete_the_field')}
        description={deleting?.name}
        cancelLabel={t('cancel')}
        confirmLabel={t('field_delete', { name: deleting?.name ?? '' })}
        danger
        onCancel={() => { setDeleting(null); }}
        onConfirm={() => {
          const target = deleting;
          setDeleting(null);
          if (!target) return;
          fieldService.remove(target.id).then(
            () => void reload(),
            () => toast.error(t('you_dont_have_permission')),
          );
        }}
      />
    </div>
  );
}
