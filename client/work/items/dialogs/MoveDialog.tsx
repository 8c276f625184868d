import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { Button } from '../../../core/ui/Button';
import { Dialog } from '../../../core/ui/Dialog';
import type { CardPivot } from '../card-types';
import type { ListService, PickableItem } from '../list/list-service';
import { listKeys } from '../card-cache';
import type { CardOperations } from '../card-operations';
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
  operations,
  onClose,
  service,
}: {
  readonly row: CardPivot;
  readonly companyId: number;
  readonly operations: CardOperations;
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
    const done =
      request.kind === 'parent'
        ? await operations.moveAsSubtask(row.card, request.parentId)
        : await operations.moveEnvironment(
            row.card,
            request.body.destination_environment_id,
            request.body.pipeline_id,
          );
    if (!done) {
      setBusy(false);
      return;
    }
    onClose();
    const touched = new Set([row.environment_id, environmentId]);
    for (const id of touched) {
      if (id === null) continue;
      for (const queryKey of listKeys(id)) await queryClient.invalidateQueries({ queryKey });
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
