import { fieldService } from './field-service';
import { type FieldFile, type FieldValue } from './field-types';
import { writeEverywhere, type ValueWriteContext } from './value-write';

export const SELECT_A_FILE = 'select_a_file';
export const INVALID_FILE_TO_DELETE = 'Arquivo inválido para exclusão';

function sameFile(a: FieldFile, b: FieldFile): boolean {
  return a.id > 0 && b.id > 0 ? a.id === b.id : a.path === b.path && a.name === b.name;
}

/** The field's files with `file` in them once: by id, else by path and name. */
export function withFile(files: readonly FieldFile[], file: FieldFile): FieldFile[] {
  return files.some((known) => sameFile(known, file))
    ? files.map((known) => (sameFile(known, file) ? file : known))
    : [...files, file];
}

/** A file of the field by path and name, among the item's uploaded files. */
export function lookUpFile(
  files: readonly FieldFile[],
  fieldId: number,
  path: string,
  name: string,
): FieldFile | undefined {
  return files.find(
    (file) =>
      file.id > 0 &&
      (file.input_card_id === fieldId || file.input_card_id === 0) &&
      file.path === path &&
      file.name === name,
  );
}

async function freshId(cardId: number, fieldId: number, file: FieldFile): Promise<number | null> {
  const { files, content } = await fieldService.findByCard(cardId);
  const all = [...files, ...content.flatMap((value) => value.files)];
  return lookUpFile(all, fieldId, file.path, file.name)?.id ?? null;
}

function valueWithFiles(
  context: ValueWriteContext,
  files: readonly FieldFile[],
  id = context.current?.id ?? 0,
): FieldValue {
  return {
    id,
    input_card_id: context.definition.id,
    content: files[0]?.name ?? 'null',
    option_select_id: null,
    option_select: null,
    relation_card_id: null,
    relation_environment_id: null,
    relation_card: null,
    files,
  };
}

/**
 * Stores the file, attaches it to the item's field, and writes it into the editor and the caches.
 * When the attach answers no id the file is looked up among the item's files.
 */
export async function uploadFieldFile(
  context: ValueWriteContext,
  cardUuid: string,
  file: File | null | undefined,
  onProgress: (fraction: number) => void,
): Promise<FieldValue> {
  if (!file) throw new Error(SELECT_A_FILE);
  const stored = await fieldService.uploadFile(file, onProgress);
  const fieldId = context.definition.id;
  const answered = await fieldService.attachFile({
    ...stored,
    input_card_id: fieldId,
    content_inputs_id: context.current?.id ?? 0,
    uuid_card: cardUuid,
    file_size_bytes: file.size,
  });
  const attached: FieldFile = { ...stored, id: 0, input_card_id: fieldId };
  const id = answered ?? (await freshId(context.cardId, fieldId, attached)) ?? 0;
  const next = valueWithFiles(context, withFile(context.current?.files ?? [], { ...attached, id }));
  await writeEverywhere(context, next, () => Promise.resolve());
  return next;
}

/**
 * Removes a file from the field at once and asks the service to delete it; when that fails and a
 * fresh look-up finds the file under another id, retries once with that id. Failure restores.
 */
export async function deleteFieldFile(
  context: ValueWriteContext,
  file: FieldFile,
): Promise<FieldValue | null> {
  const fieldId = context.definition.id;
  const id = file.id > 0 ? file.id : await freshId(context.cardId, fieldId, file);
  if (id === null) throw new Error(INVALID_FILE_TO_DELETE);
  const remaining = (context.current?.files ?? []).filter((known) => !sameFile(known, file));
  const next = remaining.length > 0 ? valueWithFiles(context, remaining) : null;
  await writeEverywhere(context, next, async () => {
    try {
      await fieldService.removeFile(id);
    } catch (failure) {
      const retryId = await freshId(context.cardId, fieldId, file).catch(() => null);
      if (retryId === null || retryId === id) throw failure;
      await fieldService.removeFile(retryId);
    }
  });
  return next;
}
