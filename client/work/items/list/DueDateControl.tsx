import * as Popover from '@radix-ui/react-popover';
import { format, isValid, parse } from 'date-fns';
import { CalendarDays } from 'lucide-react';
import { useState } from 'react';
import { DayPicker } from 'react-day-picker';
import 'react-day-picker/style.css';
import { useTranslation } from 'react-i18next';

/** The day of a stored due moment ("yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd"), else null. */
export function dueDayOf(dueDate: string | null): Date | null {
  if (!dueDate) return null;
  const day = parse(dueDate.slice(0, 10), 'yyyy-MM-dd', new Date());
  return isValid(day) ? day : null;
}

/** The due day, picked from a month grid; "edit" can change or clear it. */
export function DueDateControl({
  dueDate,
  editable,
  onPick,
}: {
  readonly dueDate: string | null;
  readonly editable: boolean;
  readonly onPick: (day: Date | null) => void;
}) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const day = dueDayOf(dueDate);
  const shown = day ? format(day, 'dd/MM/yyyy') : t('no_due_date');
  if (!editable) {
    return (
      <span data-testid="item-due-date" className="text-xs text-zinc-600 dark:text-zinc-300">
        {shown}
      </span>
    );
  }
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger
        data-testid="item-due-date"
        aria-label={`${t('due_date')}: ${shown}`}
        className="flex items-center gap-1 rounded-md px-1.5 py-1 text-xs text-zinc-600 hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:text-zinc-300 dark:hover:bg-zinc-800"
      >
        <CalendarDays aria-hidden="true" className="size-3.5" />
        {shown}
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          aria-label={t('due_date')}
          className="z-50 rounded-lg bg-white p-2 shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
        >
          <DayPicker
            mode="single"
            {...(day ? { selected: day, defaultMonth: day } : {})}
            onSelect={(picked: Date | undefined) => {
              setOpen(false);
              onPick(picked ?? null);
            }}
          />
          {day && (
            <button
              type="button"
              className="mt-1 w-full rounded-md px-2 py-1 text-sm text-red-700 hover:bg-red-50 focus-visible:outline-2 focus-visible:outline-brand dark:text-red-300 dark:hover:bg-red-950"
              onClick={() => {
                setOpen(false);
                onPick(null);
              }}
            >
              {t('remove_due_date')}
            </button>
          )}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
