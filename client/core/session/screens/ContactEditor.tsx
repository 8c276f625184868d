import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { TextField } from '../../ui/TextField';

export interface ContactEditorProps {
  readonly label: string;
  readonly value: string;
  readonly type: 'email' | 'tel';
  readonly testId: string;
  /** Saves a changed, non-empty value; resolves true when the editor may close. */
  readonly onSave: (value: string) => Promise<boolean>;
}

/** Shows an address with a button to change it; an unchanged or empty value just closes. */
export function ContactEditor({ label, value, type, testId, onSave }: ContactEditorProps) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(value);
  const [saving, setSaving] = useState(false);

  if (!editing) {
    return (
      <div className="flex items-center justify-between gap-2 text-sm" data-testid={testId}>
        <span className="truncate text-zinc-700">
          <span className="text-zinc-500">{label}:</span> <strong>{value || '—'}</strong>
        </span>
        <Button
          variant="ghost"
          onClick={() => {
            setDraft(value);
            setEditing(true);
          }}
        >
          {t('change_button')}
        </Button>
      </div>
    );
  }

  const save = async () => {
    const next = draft.trim();
    if (next === '' || next === value) {
      setEditing(false);
      return;
    }
    setSaving(true);
    const done = await onSave(next);
    setSaving(false);
    if (done) setEditing(false);
  };

  return (
    <form
      data-testid={testId}
      className="flex items-end gap-2"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <TextField
        className="flex-1"
        label={label}
        type={type}
        value={draft}
        onChange={(event) => {
          setDraft(event.target.value);
        }}
      />
      <Button type="submit" loading={saving}>
        {t('save_button')}
      </Button>
    </form>
  );
}
