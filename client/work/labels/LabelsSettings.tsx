import { useQueryClient } from '@tanstack/react-query';
import { Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { dispatchWindowEvent, ENV_TAGS_UPDATED_EVENT } from '../../core/events/window-events';
import { Button } from '../../core/ui/Button';
import { ConfirmDialog } from '../environments/ConfirmDialog';
import { IconPopover } from '../environments/IconPopover';
import { environmentTagsKey } from '../work-keys';
import {
  draftsOf,
  hasBlankStoredName,
  labelChanges,
  NEW_LABEL_COLOR,
  type LabelDraft,
} from './label-drafts';
import { labelService, type Label } from './label-service';
import { useLabels } from './use-labels';

export interface LabelsSettingsProps {
  readonly environmentId: number;
  readonly editable: boolean;
}

/** The environment's labels: rename, recolour, add, delete. */
export function LabelsSettings({ environmentId, editable }: LabelsSettingsProps) {
  const { t } = useTranslation();
  const labels = useLabels(environmentId);
  if (labels.isPending) return <p className="text-sm text-zinc-500">{t('loading')}</p>;
  if (labels.isError) return <p className="text-sm text-red-600">{t('something_went_wrong')}</p>;
  // Remounted on every new answer so that the drafts start from it.
  return (
    <LabelEditor
      key={labels.dataUpdatedAt}
      environmentId={environmentId}
      stored={labels.data}
      editable={editable}
    />
  );
}

interface LabelEditorProps {
  readonly environmentId: number;
  readonly stored: readonly Label[];
  readonly editable: boolean;
}

function LabelEditor({ environmentId, stored, editable }: LabelEditorProps) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const [drafts, setDrafts] = useState<LabelDraft[]>(() => draftsOf(stored));
  const [deleting, setDeleting] = useState<LabelDraft | null>(null);
  const [saving, setSaving] = useState(false);
  const [counter, setCounter] = useState(0);

  // Screens showing labels listen for the event; the service leaves this tab out.
  const refresh = () => {
    void queryClient.invalidateQueries({ queryKey: environmentTagsKey(environmentId) });
    dispatchWindowEvent(ENV_TAGS_UPDATED_EVENT, { environmentId });
  };
  const edit = (key: string, change: Partial<LabelDraft>) => {
    setDrafts((current) =>
      current.map((draft) => (draft.key === key ? { ...draft, ...change } : draft)),
    );
  };

  const save = async () => {
    if (hasBlankStoredName(drafts)) {
      toast.error(t('error_name_required'));
      return;
    }
    const { create, update } = labelChanges(stored, drafts);
    if (create.length === 0 && update.length === 0) {
      toast.info(t('no_changes_detected'));
      return;
    }
    setSaving(true);
    const results = await Promise.allSettled([
      ...create.map((label) =>
        labelService.create({ ...label, environment_id: environmentId, sort: 1 }),
      ),
      ...update.map(({ id, ...label }) =>
        labelService.update(id, { ...label, environment_id: environmentId }),
      ),
    ]);
    setSaving(false);
    if (results.every((result) => result.status === 'fulfilled')) {
      toast.success(t('tags_successfully_registered'));
    } else {
      toast.error(t('something_went_wrong'));
    }
    refresh();
  };

  const remove = async (draft: LabelDraft) => {
    setDeleting(null);
    if (draft.id === null) {
      setDrafts((current) => current.filter((entry) => entry.key !== draft.key));
      return;
    }
    try {
      await labelService.remove(draft.id);
      toast.success(t('tag_deleted_successfully'));
    } catch {
      toast.error(t('something_went_wrong'));
    }
    refresh();
  };

  return (
    <div className="space-y-2" data-testid="labels-settings">
      {drafts.length === 0 && (
        <p className="text-sm text-zinc-500">{t('environment_dialogs.no_labels')}</p>
      )}
      <ul className="space-y-2">
        {drafts.map((draft, index) => (
          <li key={draft.key} className="flex items-center gap-2">
            {editable ? (
              <IconPopover
                label={t('environment_dialogs.label_color', { number: index + 1 })}
                color={draft.color}
                emoji=""
                onColor={(color) => {
                  edit(draft.key, { color });
                }}
              />
            ) : (
              <span
                aria-hidden="true"
                className="size-4 rounded-full"
                style={{ backgroundColor: draft.color }}
              />
            )}
            <input
              aria-label={t('environment_dialogs.label_name', { number: index + 1 })}
              value={draft.name}
              readOnly={!editable}
              onChange={(event) => {
                edit(draft.key, { name: event.target.value });
              }}
              className="min-w-0 flex-1 rounded-lg border border-zinc-300 bg-white px-3 py-1.5 text-sm outline-none focus:border-brand focus:ring-2 focus:ring-brand/30 dark:border-zinc-600 dark:bg-zinc-900"
            />
            {editable && (
              <button
                type="button"
                aria-label={t('environment_dialogs.delete_label', {
                  name: draft.name || String(index + 1),
                })}
                onClick={() => {
                  if (draft.id === null) void remove(draft);
                  else setDeleting(draft);
                }}
                className="rounded-md p-1.5 text-zinc-500 hover:bg-zinc-100 hover:text-red-600 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-800"
              >
                <Trash2 className="size-4" aria-hidden="true" />
              </button>
            )}
          </li>
        ))}
      </ul>
      {editable && (
        <div className="flex justify-between gap-2">
          <Button
            variant="ghost"
            onClick={() => {
              setCounter((value) => value + 1);
              setDrafts((current) => [
                ...current,
                { key: `new-${String(counter)}`, id: null, name: '', color: NEW_LABEL_COLOR },
              ]);
            }}
          >
            <Plus className="size-4" aria-hidden="true" />
            {t('environment_dialogs.add_label')}
          </Button>
          <Button variant="secondary" loading={saving} onClick={() => void save()}>
            {t('environment_dialogs.save_labels')}
          </Button>
        </div>
      )}
      <ConfirmDialog
        open={deleting !== null}
        title={t('environment_dialogs.delete_label', { name: deleting?.name ?? '' })}
        description={t('warning_delete_tag')}
        cancelLabel={t('cancel')}
        confirmLabel={t('environment_dialogs.delete')}
        danger
        onCancel={() => {
          setDeleting(null);
        }}
        onConfirm={() => {
          if (deleting) void remove(deleting);
        }}
      />
    </div>
  );
}
