import * as Checkbox from '@radix-ui/react-checkbox';
import { useQueryClient } from '@tanstack/react-query';
import { Check } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { useAuth } from '../../core/session/auth-context';
import { Button } from '../../core/ui/Button';
import { viewsKey } from '../work-keys';
import { useEnabledViews } from './use-enabled-views';
import { viewService, type EnabledView } from './view-service';
import { isNoChange, OPTIONAL_VIEWS, tickedViews, viewsChange } from './views-diff';

export interface ViewsSettingsProps {
  readonly environmentId: number;
  readonly editable: boolean;
}

/** Which of the list, calendar and charts views the environment offers (the kanban always). */
export function ViewsSettings({ environmentId, editable }: ViewsSettingsProps) {
  const { t } = useTranslation();
  const views = useEnabledViews(environmentId);
  if (views.isPending) return <p className="text-sm text-zinc-500">{t('loading')}</p>;
  if (views.isError) return <p className="text-sm text-red-600">{t('something_went_wrong')}</p>;
  return (
    <ViewsEditor
      key={views.dataUpdatedAt}
      environmentId={environmentId}
      stored={views.data}
      editable={editable}
    />
  );
}

interface ViewsEditorProps {
  readonly environmentId: number;
  readonly stored: readonly EnabledView[];
  readonly editable: boolean;
}

function ViewsEditor({ environmentId, stored, editable }: ViewsEditorProps) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const { user } = useAuth();
  const [ticked, setTicked] = useState<ReadonlySet<number>>(() => tickedViews(stored));
  const [saving, setSaving] = useState(false);

  const save = async () => {
    const change = viewsChange(stored, ticked);
    if (isNoChange(change)) {
      toast.info(t('no_changes_detected'));
      return;
    }
    setSaving(true);
    const results = await Promise.allSettled([
      ...change.enable.map((allViewId) =>
        viewService.enable(environmentId, allViewId, user?.id ?? 0),
      ),
      ...change.disable.map((entryId) => viewService.disable(entryId)),
    ]);
    setSaving(false);
    if (results.every((result) => result.status === 'fulfilled')) {
      toast.success(t('views_updated_successfully'));
    } else {
      toast.error(t('error_updating_views'));
    }
    void queryClient.invalidateQueries({ queryKey: viewsKey(environmentId) });
  };

  return (
    <div className="space-y-3" data-testid="views-settings">
      <div className="space-y-2">
        {OPTIONAL_VIEWS.map((view) => {
          const id = `view-${String(environmentId)}-${String(view.allViewId)}`;
          return (
            <div key={view.allViewId} className="flex items-center gap-2">
              <Checkbox.Root
                id={id}
                disabled={!editable}
                checked={ticked.has(view.allViewId)}
                onCheckedChange={(checked) => {
                  setTicked((current) => {
                    const next = new Set(current);
                    if (checked === true) next.add(view.allViewId);
                    else next.delete(view.allViewId);
                    return next;
                  });
                }}
                className="flex size-5 items-center justify-center rounded border border-zinc-400 bg-white focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand disabled:opacity-60 data-[state=checked]:border-brand data-[state=checked]:bg-brand dark:bg-zinc-900"
              >
                <Checkbox.Indicator>
                  <Check className="size-4 text-white" aria-hidden="true" />
                </Checkbox.Indicator>
              </Checkbox.Root>
              <label htmlFor={id} className="text-sm text-zinc-800 dark:text-zinc-100">
                {t(view.label)}
              </label>
            </div>
          );
        })}
      </div>
      {editable && (
        <Button variant="secondary" loading={saving} onClick={() => void save()}>
          {t('environment_dialogs.save_views')}
        </Button>
      )}
    </div>
  );
}
