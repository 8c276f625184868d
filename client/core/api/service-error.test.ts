import {
  AxiosError,
  AxiosHeaders,
  type AxiosResponse,
  type InternalAxiosRequestConfig,
} from 'axios';
import { describe, expect, it } from 'vitest';
import { isServiceError, serviceCall, toServiceError } from './service-error';

function httpFailure(status: number, data: unknown): AxiosError {
  const config = { headers: new AxiosHeaders() } as InternalAxiosRequestConfig;
  const response = { status, data, statusText: '', headers: {}, config } as AxiosResponse;
  return new AxiosError('Request failed', 'ERR_BAD_RESPONSE', config, null, response);
}

describe('toServiceError', () => {
  it.each([
    {
      name: 'the body message, error and errors',
      failure: httpFailure(422, { message: 'Bad', error: { fields: [] }, errors: { a: 1 } }),
      expected: { status: 422, message: 'Bad', error: { fields: [] }, errors: { a: 1 } },
    },
    {
      name: 'without a body message the transport message',
      failure: httpFailure(404, {}),
      expected: { status: 404, message: 'Request failed' },
    },
    {
      name: 'no response: status 500',
      failure: new AxiosError('Network Error', 'ERR_NETWORK'),
      expected: { status: 500, message: 'Network Error' },
    },
    {
      name: 'nothing to say: "Erro desconhecido"',
      failure: 'weird',
      expected: { status: 500, message: 'Erro desconhecido' },
    },
  ])('$name', ({ failure, expected }) => {
    expect(toServiceError(failure)).toMatchObject(expected);
  });

  it('is a plain record that the cache tells apart from errors', async () => {
    const thrown: unknown = await serviceCall(() => Promise.reject(httpFailure(403, {}))).catch(
      (e: unknown) => e,
    );
    expect(thrown).not.toBeInstanceOf(Error);
    expect(isServiceError(thrown)).toBe(true);
    expect(isServiceError(new Error('x'))).toBe(false);
  });
});
