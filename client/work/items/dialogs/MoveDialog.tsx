import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { toServiceError } from '../../../core/api/service-error';
import { Button } from '../../../core/ui/Button';
import { Dialog } from '../../../core/ui/Dialog';
import { sectionListPrefix } from '../../work-keys';
import type { CardPivot } from '../card-types';
import type { ListService, PickableItem } from '../list/list-service';
import type { ListActions } from '../list/use-section-list';
import { EnvironmentSectionFields } from './EnvironmentSectionFields';
import { ItemSearch } from './ItemSearch';
import { moveRequest } from './move-request';

const PARENT_SEARCH_DELAY_MS = 500;

/**
 * Moves an item to an environment and section (its own section preselected), or under another
 * item. The row leaves the list at once and comes back when the service refuses.
 */
export function MoveDialog({
  row,
  companyId,
  leave,
  onClose,
  service,
}: {
  readonly row: CardPivot;
  readonly companyId: number;
  readonly leave: ListActions['leave'];
  readonly onClose: () => void;
  readonly service: ListService;
}) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const [environmentId, setEnvironmentId] = useState<number | null>(row.environment_id);
  const [sectionId, setSectionId] = useState<number | null>(null);
  const [parent, setParent] = useState<PickableItem | null>(null);
  const [busy, setBusy] = useState(false);

  const send = async () => {
    const request = moveRequest(
      { id: row.card_id, parent_card_id: row.card.parent_card_id },
      parent
        ? { environmentId: null, sectionId: null, parentId: parent.id }
        : { environmentId, sectionId, parentId: null },
    );
    if (request.kind === 'warning') {
      toast.warning(t(request.message));
      return;
    }
    setBusy(true);
    try {
      await leave(row, () =>
        request.kind === 'parent'
          ? service.moveAsSubtask(request.id, request.parentId)
          : service.moveEnvironment(request.body, request.subtask),
      );
      toast.success(
        t(request.kind === 'parent' ? 'task_move_successfully' : 'Tarefa movida com sucesso!'),
      );
      onClose();
      const touched = new Set([row.environment_id, environmentId]);
      for (const id of touched) {
        if (id !== null) await queryClient.invalidateQueries({ queryKey: sectionListPrefix(id) });
      }
    } catch (failure) {
      setBusy(false);
      toast.error(t('Falha ao mover tarefa'), {
        description: toServiceError(failure).message || t('Erro ao mover tarefa.'),
      });
    }
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={t('move_task')}
      testId="move-item-dialog"
    >
      <form
        className="space-y-4"
        onSubmit={(event) => {
          event.preventDefault();
          void send();
        }}
      >
        <EnvironmentSectionFields
          environmentId={environmentId}
          sectionId={sectionId}
          preferredSectionId={row.pipeline_id}
          onEnvironment={setEnvironmentId}
          onSection={setSectionId}
        />
        <div className="space-y-1">
          <p className="text-sm font-medium">{t('move_task_under_parent')}</p>
          <ItemSearch
            companyId={companyId}
            delayMs={PARENT_SEARCH_DELAY_MS}
            chosen={parent}
            excludeId={row.card_id}
            onChoose={setParent}
            service={service}
          />
        </div>
        <div className="flex justify-end gap-2">
          <Button variant="secondary" onClick={onClose}>
            {t('cancel')}
          </Button>
          <Button type="submit" loading={busy}>
            {t('move_task')}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
