import { useQuery } from '@tanstack/react-query';
import type { Environment } from '../../environments/environment-types';
import type { Label } from '../../labels/label-service';
import type { MemberUser } from '../../members/member-types';
import { cardDetailKey } from '../../work-keys';
import { cardService } from '../card-service';
import type { CardPivot } from '../card-types';
import { CardSheet } from '../sheet/CardSheet';
import { AssigneePicker } from './AssigneePicker';
import type { RowHandlers } from './ItemRow';
import { LabelPicker } from './LabelPicker';
import { StatusControl } from './StatusControl';

/**
 * The side sheet of an item opened from the list. It shows the item's detail, which every change
 * is written into, starting from the row's copy until the detail arrives.
 */
export function OpenedItemSheet({
  row,
  environment,
  editable,
  people,
  labels,
  handlers,
  onClose,
}: {
  readonly row: CardPivot;
  readonly environment: Environment;
  readonly editable: boolean;
  readonly people: readonly MemberUser[];
  readonly labels: readonly Label[];
  readonly handlers: RowHandlers;
  readonly onClose: () => void;
}) {
  const detail = useQuery({
    queryKey: cardDetailKey(row.card.uuid),
    queryFn: async () => ({ card: await cardService.getWithRelation(row.card_id) }),
    initialData: { card: row.card },
  });
  const card = detail.data.card ?? row.card;
  const live: CardPivot = { ...row, card };
  return (
    <CardSheet
      card={card}
      environment={environment}
      canEdit={editable}
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      statusSlot={
        <StatusControl
          card={card}
          editable={editable}
          onMove={(move) => {
            handlers.setStatus(live, move);
          }}
        />
      }
      assigneesSlot={
        <AssigneePicker
          card={card}
          people={people}
          editable={editable}
          onToggle={(person) => {
            handlers.toggleAssignee(live, person);
          }}
        />
      }
      labelsSlot={
        <LabelPicker
          card={card}
          labels={labels}
          editable={editable}
          onToggle={(label) => {
            handlers.toggleLabel(live, label);
          }}
          onCreate={(name) => {
            handlers.createLabel(live, name);
          }}
        />
      }
    />
  );
}
