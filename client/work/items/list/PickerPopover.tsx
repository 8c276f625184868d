import * as Popover from '@radix-ui/react-popover';
import { Command } from 'cmdk';
import type { ReactNode } from 'react';

export interface PickerEntry {
  readonly key: string;
  /** What the search matches. */
  readonly value: string;
  readonly checked: boolean;
  readonly content: ReactNode;
  readonly onSelect: () => void;
}

/**
 * A button opening a searchable list whose entries toggle; `footer` shows below the entries (for
 * an entry made from the typed text).
 */
export function PickerPopover({
  trigger,
  triggerLabel,
  testId,
  label,
  placeholder,
  empty,
  entries,
  search,
  onSearchChange,
  footer,
}: {
  readonly trigger: ReactNode;
  readonly triggerLabel: string;
  readonly testId: string;
  readonly label: string;
  readonly placeholder: string;
  readonly empty: string;
  readonly entries: readonly PickerEntry[];
  readonly search?: string;
  readonly onSearchChange?: (search: string) => void;
  readonly footer?: ReactNode;
}) {
  return (
    <Popover.Root>
      <Popover.Trigger
        data-testid={testId}
        aria-label={triggerLabel}
        className="flex min-w-0 items-center gap-1 rounded-md px-1.5 py-1 text-xs hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-800"
      >
        {trigger}
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          aria-label={label}
          className="z-50 w-64 rounded-lg bg-white shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
        >
          <Command label={label}>
            <Command.Input
              aria-label={label}
              placeholder={placeholder}
              {...(search !== undefined && onSearchChange
                ? { value: search, onValueChange: onSearchChange }
                : {})}
              className="w-full border-b border-zinc-200 bg-transparent px-3 py-2 text-sm outline-none dark:border-zinc-700"
            />
            <Command.List label={label} className="max-h-56 overflow-y-auto p-1">
              <Command.Empty className="px-3 py-2 text-sm text-zinc-500">{empty}</Command.Empty>
              {entries.map((entry) => (
                <Command.Item
                  key={entry.key}
                  value={entry.value}
                  onSelect={entry.onSelect}
                  aria-checked={entry.checked}
                  data-checked={entry.checked ? 'true' : undefined}
                  className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm data-[checked=true]:font-semibold data-[selected=true]:bg-zinc-100 dark:data-[selected=true]:bg-zinc-800"
                >
                  {entry.content}
                </Command.Item>
              ))}
              {footer}
            </Command.List>
          </Command>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
