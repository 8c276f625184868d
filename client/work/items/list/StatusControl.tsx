import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { useTranslation } from 'react-i18next';
import type { StatusMove } from '../card-operations';
import { cardStatus, STATUS_STYLES, type Card, type CardStatus } from '../card-types';

const STATUS_MOVES: readonly StatusMove[] = ['complete', 'start', 'reopen'];

/** The status each move leads to; the move to the current status is offered disabled. */
const STATUS_AFTER: Readonly<Record<StatusMove, CardStatus>> = {
  complete: 'completed',
  start: 'in_progress',
  reopen: 'pending',
};

const MENU_ITEM =
  'flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-zinc-100 data-[disabled]:opacity-50 dark:data-[highlighted]:bg-zinc-800';

const MOVE_LABEL: Readonly<Record<StatusMove, string>> = {
  complete: 'status_move_complete',
  start: 'status_move_start',
  reopen: 'status_move_reopen',
};

/** The item's status; with "edit" a menu of the three moves, the current status's one disabled. */
export function StatusControl({
  card,
  editable,
  onMove,
}: {
  readonly card: Card;
  readonly editable: boolean;
  readonly onMove: (move: StatusMove) => void;
}) {
  const { t } = useTranslation();
  const status = cardStatus(card);
  const badge = (
    <>
      <span
        aria-hidden="true"
        className="size-2.5 rounded-full"
        style={{ backgroundColor: STATUS_STYLES[status].color }}
      />
      {t(STATUS_STYLES[status].labelKey)}
    </>
  );
  if (!editable) {
    return (
      <span
        data-testid="item-status"
        data-status={status}
        className="flex items-center gap-1.5 text-xs"
      >
        {badge}
      </span>
    );
  }
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger
        data-testid="item-status"
        data-status={status}
        aria-label={`${t('item_status')}: ${t(STATUS_STYLES[status].labelKey)}`}
        className="flex items-center gap-1.5 rounded-md px-1.5 py-1 text-xs hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-800"
      >
        {badge}
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="start"
          className="z-50 min-w-40 rounded-lg bg-white p-1 shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
        >
          {STATUS_MOVES.map((move) => (
            <DropdownMenu.Item
              key={move}
              disabled={STATUS_AFTER[move] === status}
              className={MENU_ITEM}
              onSelect={() => {
                onMove(move);
              }}
            >
              <span
                aria-hidden="true"
                className="size-2.5 rounded-full"
                style={{ backgroundColor: STATUS_STYLES[STATUS_AFTER[move]].color }}
              />
              {t(MOVE_LABEL[move])}
            </DropdownMenu.Item>
          ))}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
