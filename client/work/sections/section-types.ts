import { isRecord } from '../environments/environment-types';

/** One section of an environment (a column or status). */
export interface Pipeline {
  readonly id: number;
  readonly name: string;
  readonly sort: number;
  readonly color: string;
  readonly photo: string;
  readonly hide: number;
  readonly only_responsable_card: number;
  readonly column_order: readonly string[];
  readonly environment_id: number;
  readonly enterprise_id: number;
  readonly [field: string]: unknown;
}

const numberOr = (value: unknown, fallback: number): number =>
  Number.isFinite(Number(value)) && value !== null && value !== '' ? Number(value) : fallback;

export function asPipeline(value: unknown): Pipeline | null {
  if (!isRecord(value) || !Number.isFinite(Number(value.id)) || value.id === null) return null;
  return {
    ...value,
    id: Number(value.id),
    name: typeof value.name === 'string' ? value.name : '',
    sort: numberOr(value.sort, 0),
    color: typeof value.color === 'string' ? value.color : '',
    photo: typeof value.photo === 'string' ? value.photo : '',
    hide: numberOr(value.hide, 0) === 0 ? 0 : 1,
    only_responsable_card: numberOr(value.only_responsable_card, 0) === 0 ? 0 : 1,
    column_order: Array.isArray(value.column_order)
      ? value.column_order.filter((entry): entry is string => typeof entry === 'string')
      : [],
    environment_id: numberOr(value.environment_id, 0),
    enterprise_id: numberOr(value.enterprise_id, 0),
  };
}

export function asPipelineList(value: unknown): Pipeline[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry) => {
    const pipeline = asPipeline(entry);
    return pipeline ? [pipeline] : [];
  });
}
