import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { MoreHorizontal } from 'lucide-react';

export interface RowMenuItem {
  readonly id: string;
  readonly label: string;
  readonly onSelect: () => void;
  readonly danger?: boolean;
}

export interface RowMenuProps {
  readonly label: string;
  readonly items: readonly RowMenuItem[];
  readonly open: boolean;
  readonly onOpenChange: (open: boolean) => void;
  /** In the tab order only on the focused row. */
  readonly tabbable: boolean;
}

/** The "…" menu of a sidebar row. */
export function RowMenu({ label, items, open, onOpenChange, tabbable }: RowMenuProps) {
  return (
    <DropdownMenu.Root open={open} onOpenChange={onOpenChange}>
      <DropdownMenu.Trigger
        aria-label={label}
        tabIndex={tabbable ? 0 : -1}
        onClick={(event) => {
          event.stopPropagation();
        }}
        onKeyDown={(event) => {
          event.stopPropagation();
        }}
        className="inline-flex size-6 shrink-0 items-center justify-center rounded text-zinc-500 opacity-0 group-focus-within/row:opacity-100 group-hover/row:opacity-100 hover:bg-zinc-200 focus-visible:opacity-100 focus-visible:outline-2 focus-visible:outline-brand data-[state=open]:opacity-100 dark:text-zinc-400 dark:hover:bg-zinc-700"
      >
        <MoreHorizontal className="size-4" aria-hidden="true" />
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="start"
          sideOffset={4}
          onClick={(event) => {
            event.stopPropagation();
          }}
          className="z-40 min-w-44 rounded-lg bg-white p-1 shadow-xl ring-1 ring-zinc-900/10 dark:bg-zinc-900 dark:ring-white/10"
        >
          {items.map((item) => (
            <DropdownMenu.Item
              key={item.id}
              data-testid={`row-menu-${item.id}`}
              onSelect={item.onSelect}
              className={`cursor-pointer rounded-md px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-zinc-100 dark:data-[highlighted]:bg-zinc-800 ${
                item.danger ? 'text-red-700 dark:text-red-400' : 'text-zinc-800 dark:text-zinc-100'
              }`}
            >
              {item.label}
            </DropdownMenu.Item>
          ))}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
