import { apiClient } from '../../core/api/main-api-client';
import { serviceCall } from '../../core/api/service-error';
import { isRecord } from '../environments/environment-types';
import { asPipeline, asPipelineList, type Pipeline } from './section-types';

export interface CreatePipelineBody {
  readonly name: string;
  readonly enterprise_id: number;
  readonly environment_id: number;
  readonly color: string;
  readonly hide: 0 | 1;
  readonly photo: string;
}

export interface UpdatePipelineBody {
  readonly name: string;
  readonly sort: number;
  readonly enterprise_id: number;
  readonly environment_id: number;
  readonly color: string;
  readonly photo: string;
}

const pipelinesOf = (body: unknown): Pipeline[] =>
  asPipelineList(isRecord(body) ? body.pipelines : body);
const pipelineOf = (body: unknown): Pipeline | null =>
  asPipeline(isRecord(body) && 'pipeline' in body ? body.pipeline : body);

/** Endpoints of sections; every failure becomes a ServiceError. */
export const sectionService = {
  list: (environmentId: number): Promise<Pipeline[]> =>
    serviceCall(async () =>
      pipelinesOf((await apiClient.get(`/pipeline/${String(environmentId)}`)).data),
    ),

  listAll: (environmentId: number): Promise<Pipeline[]> =>
    serviceCall(async () =>
      pipelinesOf((await apiClient.get(`/pipeline/get-all/${String(environmentId)}`)).data),
    ),

  first: (environmentId: number): Promise<Pipeline | null> =>
    serviceCall(async () =>
      pipelineOf((await apiClient.get(`/pipeline/first/${String(environmentId)}`)).data),
    ),

  create: (body: CreatePipelineBody): Promise<Pipeline | null> =>
    serviceCall(async () => pipelineOf((await apiClient.post('/pipeline', body)).data)),

  update: (id: number, body: UpdatePipelineBody): Promise<Pipeline | null> =>
    serviceCall(async () =>
      pipelineOf((await apiClient.put(`/pipeline/${String(id)}`, body)).data),
    ),

  /** Moves one section to an index of the environment's whole section list. */
  move: (
    id: number,
    body: { sort: number; enterprise_id: number; environment_id: number },
  ): Promise<unknown> =>
    serviceCall(async () => (await apiClient.post(`/pipeline/order/${String(id)}`, body)).data),

  setHidden: (id: number, hide: 0 | 1): Promise<unknown> =>
    serviceCall(async () => (await apiClient.put(`/pipeline/hide/${String(id)}`, { hide })).data),

  setColumnOrder: (id: number, columnOrder: readonly string[]): Promise<unknown> =>
    serviceCall(
      async () =>
        (await apiClient.put(`/pipeline/${String(id)}/column-order`, { column_order: columnOrder }))
          .data,
    ),

  remove: (id: number): Promise<unknown> =>
    serviceCall(async () => (await apiClient.delete(`/pipeline/${String(id)}`)).data),
};
