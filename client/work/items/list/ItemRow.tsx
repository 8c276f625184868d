import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { GripVertical, MoreHorizontal } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { Label } from '../../labels/label-service';
import type { MemberUser } from '../../members/member-types';
import { AssigneePicker } from './AssigneePicker';
import { DueDateControl } from './DueDateControl';
import { LabelPicker } from './LabelPicker';
import { displayTitle, isPlaceholder, type CardPivot } from '../card-types';
import type { StatusMove } from '../card-operations';
import { StatusControl } from './StatusControl';

export const rowDragId = (row: CardPivot) => `row:${String(row.card_pivot_id)}`;

export interface RowHandlers {
  readonly open: (row: CardPivot) => void;
  readonly askMove: (row: CardPivot) => void;
  readonly setStatus: (row: CardPivot, move: StatusMove) => void;
  readonly setDueDay: (row: CardPivot, day: Date | null) => void;
  readonly toggleAssignee: (row: CardPivot, person: MemberUser) => void;
  readonly toggleLabel: (row: CardPivot, label: Label) => void;
  readonly createLabel: (row: CardPivot, name: string) => void;
}

/**
 * One item of a section: drag handle, title (opens the item), status, due day, assignees and
 * labels. A row still being created shows but offers nothing until it has its real ids.
 */
export function ItemRow({
  row,
  editable,
  people,
  labels,
  handlers,
}: {
  readonly row: CardPivot;
  readonly editable: boolean;
  readonly people: readonly MemberUser[];
  readonly labels: readonly Label[];
  readonly handlers: RowHandlers;
}) {
  const { t } = useTranslation();
  const pending = isPlaceholder(row.card);
  const canChange = editable && !pending;
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: rowDragId(row),
    data: { kind: 'row', row },
    disabled: !canChange,
  });
  const title = displayTitle(row.card);
  return (
    <li
      ref={setNodeRef}
      style={{ transform: CSS.Transform.toString(transform), transition }}
      data-testid="item-row"
      data-card-id={row.card_id}
      data-pending={pending ? 'true' : undefined}
      className={`grid grid-cols-[auto_minmax(10rem,2fr)_auto_auto_minmax(6rem,1fr)_minmax(6rem,1fr)_auto] items-center gap-2 border-b border-zinc-200 bg-white px-2 py-1.5 dark:border-zinc-700 dark:bg-zinc-900 ${isDragging ? 'opacity-60' : ''}`}
    >
      {canChange ? (
        <button
          type="button"
          aria-label={t('drag_item', { title })}
          className="cursor-grab rounded p-1 text-zinc-500 focus-visible:outline-2 focus-visible:outline-brand"
          {...attributes}
          {...listeners}
        >
          <GripVertical aria-hidden="true" className="size-4" />
        </button>
      ) : (
        <span className="w-6" />
      )}
      <button
        type="button"
        disabled={pending}
        data-testid="item-title"
        className="min-w-0 truncate rounded px-1 text-left text-sm text-zinc-900 hover:underline focus-visible:outline-2 focus-visible:outline-brand disabled:text-zinc-500 dark:text-zinc-100"
        onClick={() => {
          handlers.open(row);
        }}
      >
        {title}
      </button>
      <StatusControl
        card={row.card}
        editable={canChange}
        onMove={(move) => {
          handlers.setStatus(row, move);
        }}
      />
      <DueDateControl
        dueDate={row.card.due_date}
        editable={canChange}
        onPick={(day) => {
          handlers.setDueDay(row, day);
        }}
      />
      <AssigneePicker
        card={row.card}
        people={people}
        editable={canChange}
        onToggle={(person) => {
          handlers.toggleAssignee(row, person);
        }}
      />
      <LabelPicker
        card={row.card}
        labels={labels}
        editable={canChange}
        onToggle={(label) => {
          handlers.toggleLabel(row, label);
        }}
        onCreate={(name) => {
          handlers.createLabel(row, name);
        }}
      />
      {canChange ? (
        <DropdownMenu.Root>
          <DropdownMenu.Trigger
            aria-label={t('item_actions', { title })}
            className="rounded p-1 text-zinc-500 hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-800"
          >
            <MoreHorizontal aria-hidden="true" className="size-4" />
          </DropdownMenu.Trigger>
          <DropdownMenu.Portal>
            <DropdownMenu.Content
              align="end"
              className="z-50 min-w-40 rounded-lg bg-white p-1 shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
            >
              <DropdownMenu.Item
                className="cursor-pointer rounded-md px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-zinc-100 dark:data-[highlighted]:bg-zinc-800"
                onSelect={() => {
                  handlers.askMove(row);
                }}
              >
                {t('move_task')}
              </DropdownMenu.Item>
            </DropdownMenu.Content>
          </DropdownMenu.Portal>
        </DropdownMenu.Root>
      ) : (
        <span className="w-6" />
      )}
    </li>
  );
}
