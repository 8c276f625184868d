import { apiClient } from '../api/main-api-client';

/** Answer of GET /health. */
export interface ServiceHealth {
  readonly status: 'ok';
  readonly name: string;
  readonly version: string;
}

export interface FetchHealthOptions {
  readonly signal?: AbortSignal;
}

export type HealthLoader = (options?: FetchHealthOptions) => Promise<ServiceHealth>;

// A service that accepts the connection but never answers counts as unreachable.
const HEALTH_TIMEOUT_MS = 10_000;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** Checks the answer's shape; a 200 that is not a healthy service is a failure too. */
export function parseHealth(data: unknown): ServiceHealth {
  if (
    !isRecord(data) ||
    data.status !== 'ok' ||
    typeof data.name !== 'string' ||
    typeof data.version !== 'string'
  ) {
    throw new Error('Unexpected health answer from the service');
  }
  return { status: 'ok', name: data.name, version: data.version };
}

export const fetchHealth: HealthLoader = async (options = {}) => {
  const response = await apiClient.get('/health', {
    timeout: HEALTH_TIMEOUT_MS,
    ...(options.signal ? { signal: options.signal } : {}),
  });
  return parseHealth(response.data);
};
