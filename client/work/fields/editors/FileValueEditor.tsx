import { Paperclip, Trash2 } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { deleteFieldFile, uploadFieldFile } from '../file-values';
import type { FieldDefinition, FieldValue } from '../field-types';
import { messageOf, useValueContext } from '../use-fields';

export interface FileValueEditorProps {
  readonly definition: FieldDefinition;
  readonly value: FieldValue | undefined;
  readonly labelId: string;
  readonly cardId: number;
  readonly cardUuid: string;
  readonly readOnly: boolean;
}

/** A "file" field: its files, one upload at a time with its progress, and deletes. */
export function FileValueEditor({
  definition,
  value,
  labelId,
  cardId,
  cardUuid,
  readOnly,
}: FileValueEditorProps) {
  const { t } = useTranslation();
  const contextFor = useValueContext();
  const input = useRef<HTMLInputElement>(null);
  const [chosen, setChosen] = useState<File | null>(null);
  const [progress, setProgress] = useState<number | null>(null);

  const upload = async () => {
    setProgress(0);
    try {
      await uploadFieldFile(contextFor(cardId, definition, value), cardUuid, chosen, setProgress);
      toast.success(t('file_saved_successfully'));
      setChosen(null);
      if (input.current) input.current.value = '';
    } catch (failure) {
      toast.error(
        failure instanceof Error && failure.message === 'select_a_file'
          ? t('select_a_file')
          : t('you_dont_have_permission'),
      );
    } finally {
      setProgress(null);
    }
  };

  return (
    <div className="space-y-2">
      <ul className="space-y-1" aria-labelledby={labelId}>
        {(value?.files ?? []).map((file) => (
          <li key={`${String(file.id)}-${file.path}`} className="flex items-center gap-2 text-sm">
            <Paperclip aria-hidden className="size-4 text-zinc-500" />
            <span className="truncate">{file.name}</span>
            {!readOnly && (
              <button
                type="button"
                aria-label={t('field_delete_file', { name: file.name })}
                className="rounded p-1 text-zinc-500 hover:bg-zinc-100 focus-visible:outline-2 dark:hover:bg-zinc-800"
                onClick={() => {
                  deleteFieldFile(contextFor(cardId, definition, value), file).then(
                    () => toast.success(t('Arquivo deletado com sucesso')),
                    (failure: unknown) =>
                      toast.error(
                        messageOf(failure, '') === 'Arquivo inválido para exclusão'
                          ? t('Arquivo inválido para exclusão')
                          : t('Não foi possível deletar o arquivo'),
                      ),
                  );
                }}
              >
                <Trash2 aria-hidden className="size-4" />
              </button>
            )}
          </li>
        ))}
        {(value?.files ?? []).length === 0 && (
          <li className="text-sm text-zinc-500">{t('empty_text')}</li>
        )}
      </ul>
      {!readOnly && (
        <div className="flex flex-wrap items-center gap-2">
          <input
            ref={input}
            type="file"
            aria-label={t('field_choose_file', { name: definition.name })}
            className="max-w-full text-sm"
            onChange={(event) => {
              setChosen(event.target.files?.[0] ?? null);
            }}
          />
          <button
            type="button"
            className="rounded-md bg-brand px-3 py-1 text-sm text-white disabled:opacity-60"
            disabled={progress !== null}
            onClick={() => void upload()}
          >
            {t('field_upload')}
          </button>
          {progress !== null && (
            <progress
              aria-label={t('field_upload_progress')}
              className="h-2 w-32"
              max={100}
              value={Math.round(progress * 100)}
            />
          )}
        </div>
      )}
    </div>
  );
}
