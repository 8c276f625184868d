import { QueryClient } from '@tanstack/react-query';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeApi, failure } from '../dialog-test-kit';
import {
  asFieldDefinition,
  type FieldDefinition,
  type FieldFile,
  type FieldValue,
} from './field-types';
import {
  deleteFieldFile,
  INVALID_FILE_TO_DELETE,
  SELECT_A_FILE,
  uploadFieldFile,
  withFile,
} from './file-values';
import type { ValueWriteContext } from './value-write';

const holder = vi.hoisted(() => ({ api: null as null | { client: Record<string, unknown> } }));
vi.mock('../../core/api/main-api-client', () => ({
  apiClient: new Proxy({}, { get: (_target, method: string) => holder.api?.client[method] }),
}));

const FIELD = asFieldDefinition({
  id: 30,
  name: 'Contrato',
  type: 'file',
  sort: 1,
}) as FieldDefinition;
const DETAIL = ['cardDataV2', 'uuid-5'];
const stored = { path: 'tok-1', name: 'a.pdf', extension: 'pdf' };
const file = (id: number, name = 'a.pdf'): FieldFile => ({
  id,
  path: `p-${name}`,
  name,
  extension: 'pdf',
  input_card_id: 30,
});

function fileValue(files: FieldFile[]): FieldValue {
  return {
    id: 12,
    input_card_id: 30,
    content: files[0]?.name ?? 'null',
    option_select_id: null,
    option_select: null,
    relation_card_id: null,
    relation_environment_id: null,
    relation_card: null,
    files,
  };
}

let api: FakeApi;
let queryClient: QueryClient;
let context: ValueWriteContext;

function detailFiles(): unknown {
  const data = queryClient.getQueryData<{ card: { content_inputs: { files: FieldFile[] }[] } }>(
    DETAIL,
  );
  return data?.card.content_inputs.map((entry) => entry.files.map((known) => known.id));
}

beforeEach(() => {
  api = new FakeApi();
  holder.api = api;
  queryClient = new QueryClient();
  const current = fileValue([file(1)]);
  queryClient.setQueryData(DETAIL, {
    card: { id: 5, uuid: 'uuid-5', inputs: [], content_inputs: [current] },
  });
  context = { queryClient, cardId: 5, definition: FIELD, current };
});

describe('file values', () => {
  it('keeps one entry per file: by id, else by path and name', () => {
    expect(withFile([file(1), file(0, 'b.pdf')], file(1)).map((known) => known.id)).toEqual([1, 0]);
    expect(withFile([file(0, 'b.pdf')], file(9, 'b.pdf'))).toEqual([file(9, 'b.pdf')]);
    expect(withFile([file(1)], file(2, 'c.pdf'))).toHaveLength(2);
  });

  it.each([
    ['the attach answers the id', { id: 40 }, [], 40, 0],
    [
      'the id is looked up by field, path and name',
      {},
      [{ id: 41, ...stored, input_card_id: 30 }],
      41,
      1,
    ],
  ])('uploads in two steps when %s', async (_case, attachAnswer, lookedUp, id, lookups) => {
    api
      .on('POST /inputs/upload-file', { file: stored })
      .on('POST /input/upload-data-file', attachAnswer)
      .on('GET /inputs/find-by-card-id/5', { content: [], files: lookedUp });
    const saved = await uploadFieldFile(
      context,
      'uuid-5',
      new File(['12345'], 'a.pdf'),
      () => undefined,
    );
    expect(api.called('POST', '/input/upload-data-file')[0]?.body).toEqual({
      ...stored,
      input_card_id: 30,
      content_inputs_id: 12,
      uuid_card: 'uuid-5',
      file_size_bytes: 5,
    });
    expect(api.called('GET', '/inputs/find-by-card-id/5')).toHaveLength(lookups);
    expect(saved.files.map((known) => known.id)).toEqual([1, id]);
    expect(detailFiles()).toEqual([[1, id]]);
  });

  it('refuses an upload without a file', async () => {
    await expect(uploadFieldFile(context, 'uuid-5', null, () => undefined)).rejects.toThrow(
      SELECT_A_FILE,
    );
    expect(api.calls).toEqual([]);
  });

  it.each([
    ['the first delete works', [], ['DELETE /inputs/delete-data-file/1'], true],
    [
      'a fresh look-up finds another id',
      [{ ...file(7) }],
      [
        'DELETE /inputs/delete-data-file/1',
        'GET /inputs/find-by-card-id/5',
        'DELETE /inputs/delete-data-file/7',
      ],
      true,
    ],
    [
      'the look-up finds the same id',
      [{ ...file(1) }],
      ['DELETE /inputs/delete-data-file/1', 'GET /inputs/find-by-card-id/5'],
      false,
    ],
  ])('deletes a file when %s', async (_case, lookedUp, calls, succeeds) => {
    api
      .on('DELETE /inputs/delete-data-file/', (call: { url: string }) => {
        if (call.url.endsWith('/1') && lookedUp.length > 0) throw failure(404);
        return {};
      })
      .on('GET /inputs/find-by-card-id/5', { content: [], files: lookedUp });
    const deleting = deleteFieldFile(context, file(1));
    if (succeeds) await expect(deleting).resolves.toBeNull();
    else await expect(deleting).rejects.toMatchObject({ status: 404 });
    expect(api.calls.map((call) => `${call.method} ${call.url}`)).toEqual(calls);
    // The last file gone, the value leaves the item; a failure puts it back.
    expect(detailFiles()).toEqual(succeeds ? [] : [[1]]);
  });

  it('refuses to delete a file whose id cannot be found', async () => {
    api.on('GET /inputs/find-by-card-id/5', { content: [], files: [] });
    await expect(deleteFieldFile(context, file(0))).rejects.toThrow(INVALID_FILE_TO_DELETE);
    expect(api.calls.filter((call) => call.method === 'DELETE')).toEqual([]);
  });
});
