/**
 * Where the client finds the service. Build settings (Vite env) give defaults; what the page
 * learns at run time wins: the desktop host's injected runtime record, else the origin of a page
 * that the service itself served.
 */

import { parseHttpUrl } from './http-url';

/** The Vite env values this module reads; all optional so that an empty build works. */
export interface BuildEnv {
  readonly DEV?: boolean;
  readonly VITE_API_BASE_URL?: string;
  readonly VITE_REALTIME_HOST?: string;
  readonly VITE_REALTIME_PORT?: string;
  readonly VITE_REALTIME_KEY?: string;
  readonly VITE_PUBLIC_WEB_URL?: string;
}

/** The parts of `window.location` the rule needs. */
export interface PageLocation {
  readonly protocol: string;
  readonly origin: string;
}

/** Injected by the desktop host at document start, before any page script. */
export interface TovuRuntime {
  readonly serviceUrl?: unknown;
}

export interface RealtimeSettings {
  readonly host: string;
  readonly port: number;
  readonly key: string;
  readonly useTLS: boolean;
}

export interface BuildSettings {
  /** Origin of the service, e.g. "http://127.0.0.1:8787". */
  readonly serviceOrigin: string;
  /** Base of every REST call, e.g. "http://127.0.0.1:8787/api" (no trailing slash). */
  readonly apiBaseUrl: string;
  readonly realtime: RealtimeSettings;
  /** Where browsers open the web client; used in shared links. */
  readonly publicWebUrl: string;
}

export const DEFAULT_API_BASE_URL = 'http://127.0.0.1:8787/api';
export const DEFAULT_REALTIME_KEY =
  'aYz40Qj0ALnVdOoVHccwivPTuXKyLIe8JH5Zj9OlgIwCiDudJ2cAzCgQ798gmRzCQslHRPgiqwlI5GqjVJRTK3';

function trimTrailingSlashes(value: string): string {
  return value.replace(/\/+$/, '');
}

/** A setting holding an absolute http(s) URL; anything else (empty, relative, other schemes) is refused. */
function httpUrlSetting(value: unknown): URL | undefined {
  if (typeof value !== 'string' || value.trim() === '') return undefined;
  return parseHttpUrl(value.trim()) ?? undefined;
}

function nonEmpty(value: string | undefined): string | undefined {
  const trimmed = value?.trim();
  return trimmed ? trimmed : undefined;
}

function defaultPort(url: URL): number {
  if (url.port) return Number(url.port);
  return url.protocol === 'https:' ? 443 : 80;
}

function parsePort(value: string | undefined): number | undefined {
  const text = nonEmpty(value);
  if (text === undefined || !/^\d+$/.test(text)) return undefined;
  const port = Number(text);
  return port > 0 && port < 65536 ? port : undefined;
}

/** The API base URL alone, by the runtime rule. */
export function resolveApiBaseUrl(
  env: BuildEnv,
  location: PageLocation | undefined,
  runtime: TovuRuntime | undefined,
): string {
  const runtimeUrl = httpUrlSetting(runtime?.serviceUrl);
  if (runtimeUrl) return `${trimTrailingSlashes(runtimeUrl.href)}/api`;

  // A production page on http(s) was served by the service; the Vite dev server is not the service.
  const servedOverHttp = location?.protocol === 'http:' || location?.protocol === 'https:';
  if (servedOverHttp && env.DEV !== true) return `${location.origin}/api`;

  const fromEnv = httpUrlSetting(env.VITE_API_BASE_URL);
  return fromEnv ? trimTrailingSlashes(fromEnv.href) : DEFAULT_API_BASE_URL;
}

/** All settings, as a pure function of the build env, the page location and the runtime record. */
export function resolveBuildSettings(
  env: BuildEnv,
  location: PageLocation | undefined,
  runtime: TovuRuntime | undefined,
): BuildSettings {
  const apiBaseUrl = resolveApiBaseUrl(env, location, runtime);
  // apiBaseUrl is always an absolute http(s) URL by construction.
  const apiUrl = new URL(apiBaseUrl);

  const realtime: RealtimeSettings = {
    host: nonEmpty(env.VITE_REALTIME_HOST) ?? apiUrl.hostname,
    port: parsePort(env.VITE_REALTIME_PORT) ?? defaultPort(apiUrl),
    key: nonEmpty(env.VITE_REALTIME_KEY) ?? DEFAULT_REALTIME_KEY,
    useTLS: apiUrl.protocol === 'https:',
  };

  const publicWebUrl = httpUrlSetting(env.VITE_PUBLIC_WEB_URL);
  return {
    serviceOrigin: apiUrl.origin,
    apiBaseUrl,
    realtime,
    publicWebUrl: publicWebUrl ? trimTrailingSlashes(publicWebUrl.href) : apiUrl.origin,
  };
}

declare global {
  interface Window {
    __TOVU_RUNTIME__?: TovuRuntime;
  }
}

/** The settings of this page, resolved once: the host injects its record before any script runs. */
export const buildSettings: BuildSettings = resolveBuildSettings(
  import.meta.env,
  typeof window === 'undefined' ? undefined : window.location,
  typeof window === 'undefined' ? undefined : window.__TOVU_RUNTIME__,
);
