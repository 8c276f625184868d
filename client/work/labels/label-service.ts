import { apiClient } from '../../core/api/main-api-client';
import { serviceCall } from '../../core/api/service-error';
import { isRecord } from '../environments/environment-types';

/** One label of an environment's tag list. */
export interface Label {
  readonly id: number;
  readonly name: string;
  readonly color: string;
  readonly environment_id: number;
  readonly sort: number;
}

export function asLabelList(body: unknown): Label[] {
  const list: unknown = isRecord(body) ? (body.tags ?? body.labels) : body;
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry: unknown): Label[] => {
    if (!isRecord(entry) || entry.id === null || !Number.isFinite(Number(entry.id))) return [];
    return [
      {
        id: Number(entry.id),
        name: typeof entry.name === 'string' ? entry.name : '',
        color: typeof entry.color === 'string' ? entry.color : '',
        environment_id: Number(entry.environment_id) || 0,
        sort: Number(entry.sort) || 0,
      },
    ];
  });
}

/** Endpoints of labels; every failure becomes a ServiceError. */
export const labelService = {
  list: (environmentId: number): Promise<Label[]> =>
    serviceCall(async () =>
      asLabelList((await apiClient.get(`/labels-card/${String(environmentId)}`)).data),
    ),

  /** The labels in use, for the filter bar. */
  inUse: (environmentId: number): Promise<Label[]> =>
    serviceCall(async () =>
      asLabelList((await apiClient.get(`/environment/${String(environmentId)}/tags`)).data),
    ),

  create: (body: { name: string; color: string; environment_id: number; sort: number }) =>
    serviceCall(async () => (await apiClient.post('/label-card', body)).data),

  update: (id: number, body: { name: string; color: string; environment_id: number }) =>
    serviceCall(async () => (await apiClient.put(`/label-card/${String(id)}`, body)).data),

  remove: (id: number) =>
    serviceCall(async () => (await apiClient.delete(`/label-card/${String(id)}`)).data),
};
