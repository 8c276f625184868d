import { Plus } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

/** What leaving the draft does: create with the trimmed title, or cancel when it is blank. */
export function draftOutcome(title: string): { create: string } | null {
  const trimmed = title.trim();
  return trimmed === '' ? null : { create: trimmed };
}

/**
 * The "new_task" button of a section; it opens a focused draft where Enter or leaving the box
 * creates the item, and Escape or a blank title cancels.
 */
export function QuickCreateRow({
  sectionName,
  onCreate,
}: {
  readonly sectionName: string;
  readonly onCreate: (title: string) => void;
}) {
  const { t } = useTranslation();
  const [drafting, setDrafting] = useState(false);
  const [title, setTitle] = useState('');
  const done = useRef(false);
  const opener = useRef<HTMLButtonElement>(null);

  const finish = (create: boolean) => {
    if (done.current) return;
    done.current = true;
    const outcome = create ? draftOutcome(title) : null;
    setDrafting(false);
    setTitle('');
    if (outcome) onCreate(outcome.create);
    requestAnimationFrame(() => opener.current?.focus());
  };

  if (!drafting) {
    return (
      <button
        ref={opener}
        type="button"
        data-testid="quick-create"
        aria-label={`${t('new_task')}: ${sectionName}`}
        className="flex items-center gap-1 rounded-md px-2 py-1.5 text-sm text-zinc-600 hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:text-zinc-300 dark:hover:bg-zinc-800"
        onClick={() => {
          done.current = false;
          setDrafting(true);
        }}
      >
        <Plus aria-hidden="true" className="size-4" />
        {t('new_task')}
      </button>
    );
  }
  return (
    <input
      // The draft takes the focus as it appears, so that typing starts at once.
      autoFocus
      data-testid="quick-create-input"
      aria-label={`${t('new_task')}: ${sectionName}`}
      placeholder={t('enter_the_task')}
      value={title}
      className="w-full rounded-md border border-zinc-300 bg-white px-2 py-1.5 text-sm outline-none focus:ring-2 focus:ring-brand/30 dark:border-zinc-600 dark:bg-zinc-900"
      onChange={(event) => {
        setTitle(event.target.value);
      }}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          finish(true);
        } else if (event.key === 'Escape') {
          event.preventDefault();
          finish(false);
        }
      }}
      onBlur={() => {
        finish(true);
      }}
    />
  );
}
