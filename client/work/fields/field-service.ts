import { apiClient } from '../../core/api/main-api-client';
import { serviceCall } from '../../core/api/service-error';
import { isRecord } from '../environments/environment-types';
import {
  asFieldDefinitions,
  asFieldFile,
  asFieldValues,
  positiveId,
  type DefinitionViewOption,
  type FieldDefinition,
  type FieldFile,
  type FieldType,
  type FieldValue,
} from './field-types';

export const INVALID_ENVIRONMENT_MESSAGE = 'inputs: invalid environmentPivot';

export interface NewFieldBody {
  readonly name: string;
  readonly type: FieldType;
  readonly enterprise_id: number;
  readonly environment_id: number;
  readonly options: readonly { readonly content: string; readonly color: string }[];
  readonly relation_environment_id: number | null;
}

export interface FieldEditBody {
  readonly name: string;
  readonly type: FieldType;
  readonly enterprise_id: number;
  readonly relation_environment_id: number | null;
}

/** The body of PUT inputs/add-content. */
export interface ValueBody {
  readonly content: string;
  readonly option_select_id: number | null;
  readonly input_card_id: number;
  readonly card_id: number;
  readonly content_id: number;
  readonly relation_card_id: number | null;
  readonly relation_environment_id: number | null;
}

export interface StoredUpload {
  readonly path: string;
  readonly name: string;
  readonly extension: string;
}

export interface AttachBody extends StoredUpload {
  readonly input_card_id: number;
  readonly content_inputs_id: number;
  readonly uuid_card: string;
  readonly file_size_bytes: number;
}

export interface RelationCandidate {
  readonly id: number;
  readonly title: string;
  readonly uuid: string;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The value id an add-content answer names, wherever it puts it. */
function answeredValueId(body: unknown): number | null {
  if (!isRecord(body)) return null;
  for (const holder of [body, body.content, body.data, body.content_input]) {
    if (isRecord(holder)) {
      const id = positiveId(holder.id);
      if (id !== null) return id;
    }
  }
  return null;
}

/** The file id an attach answer names: a bare id, `{id}`, or `{file: {id}}` / `{data: {id}}`. */
export function answeredFileId(body: unknown): number | null {
  const direct = positiveId(body);
  if (direct !== null) return direct;
  if (!isRecord(body)) return null;
  return (
    positiveId(body.id) ??
    (isRecord(body.file) ? positiveId(body.file.id) : null) ??
    (isRecord(body.data) ? positiveId(body.data.id) : positiveId(body.data))
  );
}

function asCandidates(body: unknown): RelationCandidate[] {
  const list: unknown = isRecord(body) ? body.data : body;
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry: unknown): RelationCandidate[] => {
    if (!isRecord(entry)) return [];
    const id = positiveId(entry.id);
    return id === null ? [] : [{ id, title: text(entry.title), uuid: text(entry.uuid) }];
  });
}

/** Endpoints of custom fields and their values; every failure becomes a ServiceError. */
export const fieldService = {
  definitions: (environmentId: number): Promise<FieldDefinition[]> => {
    if (positiveId(environmentId) === null) {
      return Promise.reject(new Error(INVALID_ENVIRONMENT_MESSAGE));
    }
    return serviceCall(async () =>
      asFieldDefinitions((await apiClient.get(`/inputs/${String(environmentId)}`)).data),
    );
  },

  create: (body: NewFieldBody) =>
    serviceCall(
      async () => (await apiClient.post('/environment/input', { ...body, sort: 0, hide: 0 })).data,
    ),

  edit: (id: number, body: FieldEditBody) =>
    serviceCall(async () => (await apiClient.put(`/environment/input/${String(id)}`, body)).data),

  remove: (id: number) =>
    serviceCall(async () => (await apiClient.delete(`/environment/input/${String(id)}`)).data),

  addOption: (body: { content: string; input_card_id: number; color: string }) =>
    serviceCall(async () => (await apiClient.post('/option-select', body)).data),

  editOption: (id: number, body: { content: string; color: string }) =>
    serviceCall(async () => (await apiClient.put(`/option-select/${String(id)}`, body)).data),

  removeOption: (id: number) =>
    serviceCall(async () => (await apiClient.delete(`/option-select/${String(id)}`)).data),

  setDefinitionVisibility: (id: number, hide: 0 | 1, viewOption: DefinitionViewOption) =>
    serviceCall(
      async () =>
        (
          await apiClient.post(`/inputs/hidden-input/${String(id)}`, {
            hide,
            view_option: viewOption,
          })
        ).data,
    ),

  /** An item's values and uploaded files. */
  findByCard: (cardId: number): Promise<{ content: FieldValue[]; files: FieldFile[] }> =>
    serviceCall(async () => {
      const body: unknown = (await apiClient.get(`/inputs/find-by-card-id/${String(cardId)}`)).data;
      const record = isRecord(body) ? body : {};
      return {
        content: asFieldValues(record.content),
        files: Array.isArray(record.files)
          ? record.files.flatMap((file: unknown) => {
              const parsed = asFieldFile(file);
              return parsed ? [parsed] : [];
            })
          : [],
      };
    }),

  /** Writes one value; answers the value id when the service names it. */
  writeValue: (body: ValueBody): Promise<number | null> =>
    serviceCall(async () =>
      answeredValueId((await apiClient.put('inputs/add-content', body)).data),
    ),

  clearValue: (valueId: number) =>
    serviceCall(
      async () => (await apiClient.delete(`/inputs/delete-content/${String(valueId)}`)).data,
    ),

  /** Step one of an upload: the service stores the file and names it. */
  uploadFile: (file: File, onProgress: (fraction: number) => void): Promise<StoredUpload> =>
    serviceCall(async () => {
      const form = new FormData();
      form.append('file', file);
      const body: unknown = (
        await apiClient.post('/inputs/upload-file', form, {
          headers: { 'Content-Type': 'multipart/form-data' },
          onUploadProgress: (event) => {
            if (event.total) onProgress(Math.min(1, event.loaded / event.total));
          },
        })
      ).data;
      const stored = isRecord(body) && isRecord(body.file) ? body.file : {};
      return {
        path: text(stored.path),
        name: text(stored.name),
        extension: text(stored.extension),
      };
    }),

  /** Step two: attach the stored file to the item's field; answers its id when given. */
  attachFile: (body: AttachBody): Promise<number | null> =>
    serviceCall(async () =>
      answeredFileId((await apiClient.post('/input/upload-data-file', body)).data),
    ),

  removeFile: (fileId: number) =>
    serviceCall(
      async () => (await apiClient.delete(`/inputs/delete-data-file/${String(fileId)}`)).data,
    ),

  relationCandidates: (environmentId: number, searchTerm: string, page: number) =>
    serviceCall(async () =>
      asCandidates(
        (
          await apiClient.get('/relation-input/cards', {
            params: { environment_id: environmentId, searchTerm, page },
          })
        ).data,
      ),
    ),

  subtaskColumns: (environmentId: number): Promise<number[]> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.get('/show-input-task', { params: { environment_id: environmentId } })
      ).data;
      const list =
        isRecord(body) && Array.isArray(body.showInputSubtask) ? body.showInputSubtask : [];
      return list.flatMap((entry: unknown) => {
        const id = isRecord(entry) ? positiveId(entry.input_card_id) : null;
        return id === null ? [] : [id];
      });
    }),

  showSubtaskColumn: (environmentId: number, fieldId: number) =>
    serviceCall(
      async () =>
        (
          await apiClient.post('/show-input-task', {
            environment_id: environmentId,
            input_card_id: fieldId,
          })
        ).data,
    ),

  hideSubtaskColumn: (environmentId: number, fieldId: number) =>
    serviceCall(
      async () =>
        (
          await apiClient.delete('/show-input-task/delete', {
            params: { input_card_id: fieldId, environment_id: environmentId },
          })
        ).data,
    ),

  /** Whether the detail hides empty fields, and the setting's id to switch it back. */
  emptyFieldsHidden: (environmentId: number): Promise<{ hidden: boolean; id: number | null }> =>
    serviceCall(async () => {
      const body: unknown = (
        await apiClient.get('/hiddeninputnull', { params: { environment_id: environmentId } })
      ).data;
      const record = isRecord(body) ? body : {};
      return {
        hidden: record.ishidden === true || Number(record.ishidden) === 1,
        id: isRecord(record.id) ? positiveId(record.id.id) : positiveId(record.id),
      };
    }),

  hideEmptyFields: (environmentId: number) =>
    serviceCall(
      async () =>
        (await apiClient.post('/hiddeninputnull', { environment_id: environmentId })).data,
    ),

  showEmptyFields: (settingId: number) =>
    serviceCall(async () => (await apiClient.delete(`/hiddeninputnull/${String(settingId)}`)).data),
};
