import axios, { AxiosError, type AxiosInstance, type AxiosRequestConfig } from 'axios';

export const ADMIN_TOKEN_KEY = 'tovu_admin_token';
export const ADMIN_TOKEN_EXPIRES_AT_KEY = 'tovu_admin_token_expires_at';

// A burst of 401s from parallel requests signs the staff user out once.
const UNAUTHORIZED_DEBOUNCE_MS = 1_000;

export type AdminRequestOptions = Pick<AxiosRequestConfig, 'params' | 'headers' | 'signal'>;

export interface AdminApiClientOptions {
  readonly baseURL: string;
  readonly storage: Pick<Storage, 'getItem' | 'removeItem'>;
  readonly now?: () => number;
}

/**
 * The staff panel's client: its own token, no scope headers and no socket id. Operations yield the
 * answer's body.
 */
export class AdminApiClient {
  readonly api: AxiosInstance;
  private onUnauthorized: () => void = () => undefined;
  private lastUnauthorizedAt = Number.NEGATIVE_INFINITY;
  private readonly storage: AdminApiClientOptions['storage'];
  private readonly now: () => number;

  constructor(options: AdminApiClientOptions) {
    this.storage = options.storage;
    this.now = options.now ?? Date.now;
    this.api = axios.create({
      baseURL: options.baseURL,
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
    });
    this.api.interceptors.request.use((config) => {
      const token = this.storage.getItem(ADMIN_TOKEN_KEY);
      if (token && !config.headers.has('Authorization')) {
        config.headers.set('Authorization', `Bearer ${token}`);
      }
      return config;
    });
    this.api.interceptors.response.use(
      (response) => response,
      (error: unknown) => {
        if (error instanceof AxiosError && error.response?.status === 401) this.unauthorized();
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- passed on unchanged
        return Promise.reject(error);
      },
    );
  }

  /** Installs what runs on a 401 (the staff session owner drops its user). */
  setUnauthorizedHandler(handler: () => void): void {
    this.onUnauthorized = handler;
  }

  private unauthorized(): void {
    this.storage.removeItem(ADMIN_TOKEN_KEY);
    this.storage.removeItem(ADMIN_TOKEN_EXPIRES_AT_KEY);
    const now = this.now();
    const repeated = now - this.lastUnauthorizedAt < UNAUTHORIZED_DEBOUNCE_MS;
    this.lastUnauthorizedAt = now;
    if (!repeated) this.onUnauthorized();
  }

  async get<T = unknown>(url: string, options?: AdminRequestOptions): Promise<T> {
    return (await this.api.get<T>(url, options)).data;
  }

  async post<T = unknown>(url: string, body?: unknown, options?: AdminRequestOptions): Promise<T> {
    return (await this.api.post<T>(url, body, options)).data;
  }

  async patch<T = unknown>(url: string, body?: unknown, options?: AdminRequestOptions): Promise<T> {
    return (await this.api.patch<T>(url, body, options)).data;
  }

  async delete<T = unknown>(url: string, options?: AdminRequestOptions): Promise<T> {
    return (await this.api.delete<T>(url, options)).data;
  }
}
