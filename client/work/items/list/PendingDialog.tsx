import { useTranslation } from 'react-i18next';
import { Button } from '../../../core/ui/Button';
import { Dialog } from '../../../core/ui/Dialog';
import { PENDING_INDENT_PX, type PendingGroup, type PendingItems } from '../card-notices';

function PendingList({ title, kind }: { readonly title: string; readonly kind: PendingGroup }) {
  if (kind.count === 0) return null;
  return (
    <section aria-label={title} className="space-y-1">
      <h3 className="text-sm font-semibold">
        {title} ({kind.count})
      </h3>
      <ul className="space-y-0.5 text-sm">
        {kind.items.map((item) => (
          <li
            key={item.id}
            data-depth={item.depth}
            style={{ paddingLeft: item.depth * PENDING_INDENT_PX }}
          >
            {item.title}
          </li>
        ))}
      </ul>
    </section>
  );
}

/** Why an item cannot be completed yet, with the way to complete everything below it. */
export function PendingDialog({
  pending,
  busy,
  onConcludeAll,
  onClose,
}: {
  readonly pending: PendingItems | null;
  readonly busy: boolean;
  readonly onConcludeAll: () => void;
  readonly onClose: () => void;
}) {
  const { t } = useTranslation();
  return (
    <Dialog
      open={pending !== null}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={t('pending_items_title')}
      description={t('pending_items_description')}
      testId="pending-items-dialog"
    >
      {pending && (
        <div className="space-y-3">
          <PendingList title={t('pending_subtasks')} kind={pending.subtasks} />
          <PendingList title={t('pending_checklists')} kind={pending.checklists} />
        </div>
      )}
      <div className="flex justify-end gap-2">
        <Button variant="secondary" onClick={onClose}>
          {t('cancel')}
        </Button>
        <Button loading={busy} onClick={onConcludeAll}>
          {t('conclude_all_pending')}
        </Button>
      </div>
    </Dialog>
  );
}
