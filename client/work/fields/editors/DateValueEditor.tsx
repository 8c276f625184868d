import * as Popover from '@radix-ui/react-popover';
import { CalendarDays, X } from 'lucide-react';
import { useState } from 'react';
import { DayPicker } from 'react-day-picker';
import { useTranslation } from 'react-i18next';
import { dayContent, displayStoredDate, momentContent } from '../field-dates';
import { EDITOR_BOX, type ValueEditorProps } from './editor-props';

/** The text a date field shows: its day (and time), "Vazio" or "Data Inválida". */
export function DateText({
  content,
  withTime,
}: {
  content: string | undefined;
  withTime: boolean;
}) {
  const { t } = useTranslation();
  const display = displayStoredDate(content, withTime);
  if (display.kind === 'empty') return <span className="text-zinc-500">{t('empty_text')}</span>;
  if (display.kind === 'invalid') return <span className="text-red-600">{t('Data Inválida')}</span>;
  return <span>{display.text}</span>;
}

/** "date" (a day) and "datetime-local" (a day and an "HH:mm" box). */
export function DateValueEditor({ definition, value, labelId, onWrite }: ValueEditorProps) {
  const { t } = useTranslation();
  const withTime = definition.type === 'datetime-local';
  const display = displayStoredDate(value?.content, withTime);
  const storedDay = display.kind === 'date' ? display.date : undefined;
  const storedTime = storedDay
    ? `${String(storedDay.getHours()).padStart(2, '0')}:${String(storedDay.getMinutes()).padStart(2, '0')}`
    : '00:00';
  const [open, setOpen] = useState(false);
  const [day, setDay] = useState<Date | undefined>(storedDay);
  const [time, setTime] = useState(storedTime);
  // Each opening starts from the stored value.
  const openPicker = (next: boolean) => {
    if (next) {
      setDay(storedDay);
      setTime(storedTime);
    }
    setOpen(next);
  };

  const save = (nextDay: Date | undefined, nextTime: string) => {
    if (!nextDay) return;
    const content = withTime ? momentContent(nextDay, nextTime) : dayContent(nextDay);
    if (content !== null && content !== value?.content) void onWrite({ content });
  };

  return (
    <div className="flex items-center gap-1">
      <Popover.Root open={open} onOpenChange={openPicker}>
        <Popover.Trigger
          aria-labelledby={labelId}
          className={`${EDITOR_BOX} flex items-center gap-2 text-left`}
        >
          <CalendarDays aria-hidden className="size-4 text-zinc-500" />
          <DateText content={value?.content} withTime={withTime} />
        </Popover.Trigger>
        <Popover.Portal>
          <Popover.Content
            className="z-50 rounded-lg bg-white p-2 shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
            sideOffset={4}
          >
            <DayPicker
              mode="single"
              selected={day}
              onSelect={(picked) => {
                setDay(picked);
                if (!withTime) {
                  save(picked, time);
                  setOpen(false);
                }
              }}
            />
            {withTime && (
              <div className="flex items-center gap-2 p-2">
                <label className="text-sm" htmlFor={`${labelId}-time`}>
                  {t('field_time')}
                </label>
                <input
                  id={`${labelId}-time`}
                  type="time"
                  className={EDITOR_BOX}
                  value={time}
                  onChange={(event) => {
                    setTime(event.target.value);
                  }}
                />
                <button
                  type="button"
                  className="rounded-md bg-brand px-3 py-1 text-sm text-white"
                  disabled={!day}
                  onClick={() => {
                    save(day, time);
                    setOpen(false);
                  }}
                >
                  {t('save')}
                </button>
              </div>
            )}
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
      {display.kind !== 'empty' && (
        <button
          type="button"
          aria-label={t('field_clear_value')}
          className="rounded p-1 text-zinc-500 hover:bg-zinc-100 focus-visible:outline-2 dark:hover:bg-zinc-800"
          onClick={() => void onWrite({ content: '' })}
        >
          <X aria-hidden className="size-4" />
        </button>
      )}
    </div>
  );
}
