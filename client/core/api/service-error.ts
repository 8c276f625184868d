import { AxiosError } from 'axios';

/**
 * The plain record that service wrappers throw instead of the transport error. It is not an Error
 * object on purpose: the response cache tells it apart and does not report it again.
 */
export interface ServiceError {
  readonly status: number;
  readonly message: string;
  readonly error?: unknown;
  readonly errors?: unknown;
  /** The answer's whole body, for screens that read more (`can_recover`, `data`, ...). */
  readonly body?: unknown;
}

export const UNKNOWN_ERROR_MESSAGE = 'Erro desconhecido';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** True for a ServiceError record (a plain record with `status`, `message` or `error`). */
export function isServiceError(value: unknown): value is ServiceError {
  return (
    isRecord(value) &&
    !(value instanceof Error) &&
    ('status' in value || 'message' in value || 'error' in value)
  );
}

/** Turns whatever a call threw into a ServiceError. */
export function toServiceError(failure: unknown): ServiceError {
  if (isServiceError(failure)) return failure;
  const response = failure instanceof AxiosError ? failure.response : undefined;
  const body: unknown = response?.data;
  const bodyMessage = isRecord(body) && typeof body.message === 'string' ? body.message : '';
  const ownMessage = failure instanceof Error ? failure.message : '';
  return {
    status: response?.status ?? 500,
    message: bodyMessage || ownMessage || UNKNOWN_ERROR_MESSAGE,
    ...(isRecord(body) && 'error' in body ? { error: body.error } : {}),
    ...(isRecord(body) && 'errors' in body ? { errors: body.errors } : {}),
    ...(body !== undefined ? { body } : {}),
  };
}

/** Runs a service call and throws a ServiceError on failure. */
export async function serviceCall<T>(call: () => Promise<T>): Promise<T> {
  try {
    return await call();
  } catch (failure) {
    // eslint-disable-next-line @typescript-eslint/only-throw-error -- ServiceError is a plain record by design
    throw toServiceError(failure);
  }
}

/** The text under `key` of a ServiceError's body, if any. */
export function bodyText(failure: unknown, key: string): string | undefined {
  const body = isServiceError(failure) ? failure.body : undefined;
  const value = isRecord(body) ? body[key] : undefined;
  return typeof value === 'string' && value !== '' ? value : undefined;
}
