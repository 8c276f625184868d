import { Plus } from 'lucide-react';
import { useId, useState, type SyntheticEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../core/ui/Button';
import { IconPopover } from '../environments/IconPopover';
import { EMPTY_NEW_SECTION, newSectionErrors, type NewSectionInput } from './section-form';
import type { NewSection } from './use-board-sections';

/** The board's last column: "new_column" opens a form for a name and a colour or an emoji. */
export function NewSectionForm({ onCreate }: { readonly onCreate: (section: NewSection) => void }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [value, setValue] = useState<NewSectionInput>(EMPTY_NEW_SECTION);
  const [submitted, setSubmitted] = useState(false);
  const id = useId();
  const errors = submitted ? newSectionErrors(value) : {};

  const close = () => {
    setOpen(false);
    setValue(EMPTY_NEW_SECTION);
    setSubmitted(false);
  };
  const submit = (event: SyntheticEvent) => {
    event.preventDefault();
    setSubmitted(true);
    if (Object.keys(newSectionErrors(value)).length > 0) return;
    onCreate({ name: value.name.trim(), color: value.color, photo: value.photo });
    close();
  };

  if (!open) {
    return (
      <li className="w-72 shrink-0">
        <button
          type="button"
          onClick={() => {
            setOpen(true);
          }}
          className="flex w-full items-center gap-2 rounded-xl border border-dashed border-zinc-300 px-3 py-2.5 text-sm font-medium text-zinc-600 hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand dark:border-zinc-600 dark:text-zinc-300 dark:hover:bg-zinc-800"
        >
          <Plus className="size-4" aria-hidden="true" />
          {t('new_column')}
        </button>
      </li>
    );
  }

  const errorList = Object.entries(errors);
  return (
    <li className="w-72 shrink-0">
      <form
        aria-label={t('new_column')}
        noValidate
        onSubmit={submit}
        className="space-y-2 rounded-xl bg-zinc-100 p-2 dark:bg-zinc-800/60"
      >
        <div className="flex items-center gap-2">
          <IconPopover
            label={t('Escolher cor ou emoji')}
            color={value.color}
            emoji={value.photo}
            onColor={(color) => {
              setValue((now) => ({ ...now, color, photo: '' }));
            }}
            onEmoji={(photo) => {
              setValue((now) => ({ ...now, photo }));
            }}
          />
          <input
            // The form opens on request: the name box is where the user goes next.
            autoFocus
            aria-label={t('sections_column_name')}
            aria-invalid={errors.name ? true : undefined}
            aria-describedby={errorList.length > 0 ? `${id}-errors` : undefined}
            placeholder={t('Nome da coluna..')}
            value={value.name}
            onChange={(event) => {
              const name = event.target.value;
              setValue((now) => ({ ...now, name }));
            }}
            onKeyDown={(event) => {
              if (event.key === 'Escape') close();
            }}
            className="min-w-0 flex-1 rounded-lg border border-zinc-300 bg-white px-3 py-1.5 text-sm outline-none focus:border-brand focus:ring-2 focus:ring-brand/30 dark:border-zinc-600 dark:bg-zinc-900"
          />
        </div>
        {errorList.length > 0 && (
          <div id={`${id}-errors`} role="alert" className="space-y-0.5 text-xs text-red-700">
            {errorList.map(([field, message]) => (
              <p key={field}>{t(message)}</p>
            ))}
          </div>
        )}
        <div className="flex justify-end gap-2">
          <Button variant="secondary" onClick={close}>
            {t('cancel')}
          </Button>
          <Button type="submit">{t('sections_create_column')}</Button>
        </div>
      </form>
    </li>
  );
}
