import { useQuery, useQueryClient } from '@tanstack/react-query';
import { EyeOff, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { dispatchWindowEvent, ENV_COLUMNS_UPDATED_EVENT } from '../../core/events/window-events';
import { ConfirmDialog } from '../environments/ConfirmDialog';
import { IconPopover } from '../environments/IconPopover';
import { pipelinesKey } from '../work-keys';
import { sectionService } from './section-service';
import type { Pipeline } from './section-types';

export interface SectionsSettingsProps {
  readonly environmentId: number;
  readonly companyId: number;
  readonly editable: boolean;
}

/** The environment's sections, hidden ones too, in order: rename, recolour or icon, delete. */
export function SectionsSettings({ environmentId, companyId, editable }: SectionsSettingsProps) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const sections = useQuery({
    queryKey: pipelinesKey(environmentId),
    queryFn: () => sectionService.list(environmentId),
    staleTime: 0,
  });
  const [deleting, setDeleting] = useState<Pipeline | null>(null);

  // The board of this environment listens for the event; the service leaves this tab out.
  const reload = () => {
    void queryClient.invalidateQueries({ queryKey: pipelinesKey(environmentId) });
    dispatchWindowEvent(ENV_COLUMNS_UPDATED_EVENT, { environmentId });
  };

  const update = async (
    section: Pipeline,
    change: { name?: string; color?: string; photo?: string },
    notices: { ok: string; failed: string },
  ) => {
    try {
      await sectionService.update(section.id, {
        name: section.name,
        sort: section.sort,
        enterprise_id: companyId,
        environment_id: environmentId,
        color: section.color,
        photo: section.photo,
        ...change,
      });
      toast.success(t(notices.ok));
    } catch {
      toast.error(t(notices.failed));
    }
    reload();
  };

  const remove = async (section: Pipeline) => {
    setDeleting(null);
    try {
      await sectionService.remove(section.id);
      toast.success(t('Pipeline deleted successfully!'));
    } catch {
      toast.error(t('Erro ao deletar coluna'));
    }
    reload();
  };

  if (sections.isPending) return <p className="text-sm text-zinc-500">{t('loading')}</p>;
  if (sections.isError) return <p className="text-sm text-red-600">{t('something_went_wrong')}</p>;
  const ordered = [...sections.data].sort((a, b) => a.sort - b.sort);
  return (
    <div className="space-y-2" data-testid="sections-settings">
      <ul className="space-y-2">
        {ordered.map((section) => (
          <li key={section.id} className="flex items-center gap-2">
            <IconPopover
              label={t('environment_dialogs.section_icon', { name: section.name })}
              color={section.color}
              emoji={section.photo}
              onColor={
                editable
                  ? (color) =>
                      void update(
                        section,
                        { color, photo: '' },
                        {
                          ok: 'pipeline_color_updated_successfully',
                          failed: 'Erro ao atualizar coluna',
                        },
                      )
                  : undefined
              }
              onEmoji={
                editable
                  ? (photo) =>
                      void update(
                        section,
                        { photo },
                        {
                          ok: 'pipeline_icon_updated_successfully',
                          failed: 'Erro ao atualizar coluna',
                        },
                      )
                  : undefined
              }
            />
            <input
              aria-label={t('environment_dialogs.section_name_of', { name: section.name })}
              defaultValue={section.name}
              // Every answer starts the box again, so that a refused rename shows the stored name.
              key={`${String(section.id)}-${String(sections.dataUpdatedAt)}`}
              readOnly={!editable}
              onBlur={(event) => {
                const name = event.target.value.trim();
                if (!editable || name === section.name) return;
                if (name === '') {
                  event.target.value = section.name;
                  return;
                }
                void update(
                  section,
                  { name },
                  { ok: 'Pipeline updated successfully!', failed: 'Erro ao atualizar coluna' },
                );
              }}
              className="min-w-0 flex-1 rounded-lg border border-zinc-300 bg-white px-3 py-1.5 text-sm outline-none focus:border-brand focus:ring-2 focus:ring-brand/30 dark:border-zinc-600 dark:bg-zinc-900"
            />
            {section.hide !== 0 && (
              <span className="text-zinc-400" title={t('environment_dialogs.hidden_section')}>
                <EyeOff className="size-4" aria-hidden="true" />
                <span className="sr-only">{t('environment_dialogs.hidden_section')}</span>
              </span>
            )}
            {editable && (
              <button
                type="button"
                aria-label={t('environment_dialogs.delete_section', { name: section.name })}
                onClick={() => {
                  setDeleting(section);
                }}
                className="rounded-md p-1.5 text-zinc-500 hover:bg-zinc-100 hover:text-red-600 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-800"
              >
                <Trash2 className="size-4" aria-hidden="true" />
              </button>
            )}
          </li>
        ))}
      </ul>
      <ConfirmDialog
        open={deleting !== null}
        title={t('environment_dialogs.delete_section', { name: deleting?.name ?? '' })}
        description={t('do_you_really_want_to_delete_the_column')}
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
