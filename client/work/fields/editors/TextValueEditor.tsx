import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isEmptyContent } from '../field-types';
import { EDITOR_BOX, type ValueEditorProps } from './editor-props';

function shown(content: string | undefined): string {
  return content === undefined || isEmptyContent(content) ? '' : content;
}

/** Text, number and link: a box that saves when it loses the focus. */
export function TextValueEditor({ definition, value, labelId, onWrite }: ValueEditorProps) {
  const { t } = useTranslation();
  const stored = shown(value?.content);
  // The typed text while the box is being edited; otherwise the stored value shows.
  const [draft, setDraft] = useState<string | null>(null);
  const text = draft ?? stored;
  const number = definition.type === 'number';
  return (
    <input
      aria-labelledby={labelId}
      className={`${EDITOR_BOX} [appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none`}
      type={number ? 'number' : definition.type === 'link' ? 'url' : 'text'}
      inputMode={number ? 'decimal' : undefined}
      placeholder={t('empty_text')}
      value={text}
      onChange={(event) => {
        setDraft(event.target.value);
      }}
      onBlur={() => {
        setDraft(null);
        if (text !== stored) void onWrite({ content: text });
      }}
    />
  );
}
