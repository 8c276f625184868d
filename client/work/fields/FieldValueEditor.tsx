import { useTranslation } from 'react-i18next';
import { DateText, DateValueEditor } from './editors/DateValueEditor';
import { FileValueEditor } from './editors/FileValueEditor';
import { RelationValueEditor } from './editors/RelationValueEditor';
import { SelectValueEditor } from './editors/SelectValueEditor';
import { TextValueEditor } from './editors/TextValueEditor';
import { ValueChip } from './editors/ValueChip';
import {
  isEmptyContent,
  relationColor,
  type FieldDefinition,
  type FieldValue,
} from './field-types';
import type { ValueChange } from './value-write';

export interface FieldValueEditorProps {
  readonly definition: FieldDefinition;
  readonly value: FieldValue | undefined;
  readonly labelId: string;
  readonly cardId: number;
  readonly cardUuid: string;
  /** Below "edit" the value is shown, never edited. */
  readonly readOnly: boolean;
  readonly onWrite: (change: ValueChange) => Promise<void>;
}

const WEB_ADDRESS = /^https?:\/\/\S+$/i;

function isWebAddress(text: string): boolean {
  if (!WEB_ADDRESS.test(text)) return false;
  try {
    return Boolean(new URL(text).host);
  } catch {
    return false;
  }
}

/** A value as text: read-only rows, and unknown types that are not edited in place. */
function ValueText({ definition, value }: Pick<FieldValueEditorProps, 'definition' | 'value'>) {
  const { t } = useTranslation();
  const content = value?.content ?? '';
  switch (definition.type) {
    case 'date':
    case 'datetime-local':
      return <DateText content={content} withTime={definition.type === 'datetime-local'} />;
    case 'select': {
      const option = definition.option_selects.find(
        (entry) => entry.id === value?.option_select_id,
      );
      const text = option?.content ?? value?.option_select?.content;
      return text === undefined ? (
        <span className="text-zinc-500">{t('empty_text')}</span>
      ) : (
        <ValueChip text={text} color={option?.color ?? value?.option_select?.color} />
      );
    }
    case 'relation': {
      const title = value?.relation_card?.title;
      return title === undefined ? (
        <span className="text-zinc-500">{t('empty_text')}</span>
      ) : (
        <ValueChip text={title} color={relationColor(title)} />
      );
    }
    default:
      if (isEmptyContent(content)) return <span className="text-zinc-500">{t('empty_text')}</span>;
      if (definition.type === 'link' && isWebAddress(content.trim())) {
        return (
          <a
            className="text-brand underline"
            href={content.trim()}
            target="_blank"
            rel="noreferrer noopener"
          >
            {content}
          </a>
        );
      }
      return <span className="break-words">{content}</span>;
  }
}

/** The editor of one field by its type, or its value as text when it may not be edited. */
export function FieldValueEditor(props: FieldValueEditorProps) {
  const { definition, value, labelId, cardId, cardUuid, readOnly, onWrite } = props;
  if (definition.type === 'file') {
    return <FileValueEditor {...{ definition, value, labelId, cardId, cardUuid, readOnly }} />;
  }
  if (readOnly) return <ValueText definition={definition} value={value} />;
  const editor = { definition, value, labelId, onWrite };
  switch (definition.type) {
    case 'text':
    case 'number':
    case 'link':
    case 'currency':
      return (
        <div className="space-y-1">
          <TextValueEditor {...editor} />
          {definition.type === 'link' && value && isWebAddress(value.content.trim()) && (
            <ValueText definition={definition} value={value} />
          )}
        </div>
      );
    case 'date':
    case 'datetime-local':
      return <DateValueEditor {...editor} />;
    case 'select':
      return <SelectValueEditor {...editor} />;
    case 'relation':
      return <RelationValueEditor {...editor} />;
    default:
      return <ValueText definition={definition} value={value} />;
  }
}
