import { describe, expect, it } from 'vitest';
import {
  DEFAULT_API_BASE_URL,
  DEFAULT_REALTIME_KEY,
  resolveApiBaseUrl,
  resolveBuildSettings,
  type BuildEnv,
  type PageLocation,
  type TovuRuntime,
} from './build-settings';

const hostPage: PageLocation = { protocol: 'tovu-app:', origin: 'tovu-app://localhost' };
const servicePage: PageLocation = { protocol: 'http:', origin: 'http://127.0.0.1:45123' };
const httpsServicePage: PageLocation = { protocol: 'https:', origin: 'https://tovu.example.com' };
const devServerPage: PageLocation = { protocol: 'http:', origin: 'http://127.0.0.1:5174' };
const filePage: PageLocation = { protocol: 'file:', origin: 'null' };

interface BaseCase {
  name: string;
  env: BuildEnv;
  location: PageLocation | undefined;
  runtime: TovuRuntime | undefined;
  expected: string;
}

describe('resolveApiBaseUrl', () => {
  const cases: BaseCase[] = [
    {
      name: 'runtime serviceUrl wins on the host page',
      env: {},
      location: hostPage,
      runtime: { serviceUrl: 'http://127.0.0.1:9000' },
      expected: 'http://127.0.0.1:9000/api',
    },
    {
      name: 'runtime serviceUrl with a trailing slash',
      env: {},
      location: hostPage,
      runtime: { serviceUrl: 'http://127.0.0.1:9000/' },
      expected: 'http://127.0.0.1:9000/api',
    },
    {
      name: 'runtime serviceUrl with a path and several trailing slashes',
      env: {},
      location: hostPage,
      runtime: { serviceUrl: 'https://svc.example.com/tovu//' },
      expected: 'https://svc.example.com/tovu/api',
    },
    {
      name: 'runtime serviceUrl wins over the serving origin and the env',
      env: { VITE_API_BASE_URL: 'http://env.example.com/api' },
      location: servicePage,
      runtime: { serviceUrl: 'http://127.0.0.1:9000' },
      expected: 'http://127.0.0.1:9000/api',
    },
    {
      name: 'http page served by the service uses its own origin',
      env: {},
      location: servicePage,
      runtime: undefined,
      expected: 'http://127.0.0.1:45123/api',
    },
    {
      name: 'https page served by the service uses its own origin over the env',
      env: { VITE_API_BASE_URL: 'http://env.example.com/api' },
      location: httpsServicePage,
      runtime: undefined,
      expected: 'https://tovu.example.com/api',
    },
    {
      name: 'custom-scheme page without runtime falls back to the default',
      env: {},
      location: hostPage,
      runtime: undefined,
      expected: DEFAULT_API_BASE_URL,
    },
    {
      name: 'custom-scheme page without runtime uses the env override',
      env: { VITE_API_BASE_URL: 'https://api.example.com/api/' },
      location: hostPage,
      runtime: undefined,
      expected: 'https://api.example.com/api',
    },
    {
      name: 'dev server page is not the service: env override',
      env: { DEV: true, VITE_API_BASE_URL: 'http://127.0.0.1:8788/api' },
      location: devServerPage,
      runtime: undefined,
      expected: 'http://127.0.0.1:8788/api',
    },
    {
      name: 'dev server page without env: default',
      env: { DEV: true },
      location: devServerPage,
      runtime: undefined,
      expected: DEFAULT_API_BASE_URL,
    },
    {
      name: 'file page is not served by the service',
      env: {},
      location: filePage,
      runtime: undefined,
      expected: DEFAULT_API_BASE_URL,
    },
    {
      name: 'no window at all (tooling): default',
      env: {},
      location: undefined,
      runtime: undefined,
      expected: DEFAULT_API_BASE_URL,
    },
    {
      name: 'empty runtime serviceUrl is ignored',
      env: {},
      location: hostPage,
      runtime: { serviceUrl: '  ' },
      expected: DEFAULT_API_BASE_URL,
    },
    {
      name: 'non-string runtime serviceUrl is ignored',
      env: {},
      location: hostPage,
      runtime: { serviceUrl: 8787 },
      expected: DEFAULT_API_BASE_URL,
    },
    {
      name: 'runtime serviceUrl with a non-http scheme is ignored',
      env: { VITE_API_BASE_URL: 'http://env.example.com/api' },
      location: hostPage,
      runtime: { serviceUrl: 'javascript:alert(1)' },
      expected: 'http://env.example.com/api',
    },
    {
      name: 'relative env value is ignored',
      env: { VITE_API_BASE_URL: '/api' },
      location: hostPage,
      runtime: undefined,
      expected: DEFAULT_API_BASE_URL,
    },
  ];

  it.each(cases)('$name', ({ env, location, runtime, expected }) => {
    expect(resolveApiBaseUrl(env, location, runtime)).toBe(expected);
  });
});

describe('resolveBuildSettings', () => {
  it('derives realtime and public address from the service the runtime names', () => {
    const settings = resolveBuildSettings({}, hostPage, { serviceUrl: 'http://127.0.0.1:9000/' });
    expect(settings).toEqual({
      serviceOrigin: 'http://127.0.0.1:9000',
      apiBaseUrl: 'http://127.0.0.1:9000/api',
      realtime: { host: '127.0.0.1', port: 9000, key: DEFAULT_REALTIME_KEY, useTLS: false },
      publicWebUrl: 'http://127.0.0.1:9000',
    });
  });

  it('uses the default https port and TLS for an https service page', () => {
    const settings = resolveBuildSettings({}, httpsServicePage, undefined);
    expect(settings.realtime).toEqual({
      host: 'tovu.example.com',
      port: 443,
      key: DEFAULT_REALTIME_KEY,
      useTLS: true,
    });
  });

  it('takes explicit realtime and public settings from the env', () => {
    const settings = resolveBuildSettings(
      {
        VITE_REALTIME_HOST: 'ws.example.com',
        VITE_REALTIME_PORT: '6001',
        VITE_REALTIME_KEY: 'app-key',
        VITE_PUBLIC_WEB_URL: 'https://app.example.com/',
      },
      hostPage,
      undefined,
    );
    expect(settings.realtime).toEqual({
      host: 'ws.example.com',
      port: 6001,
      key: 'app-key',
      useTLS: false,
    });
    expect(settings.publicWebUrl).toBe('https://app.example.com');
  });

  it.each(['0', '65536', 'abc', '80.5', ''])('ignores the invalid realtime port %j', (port) => {
    const settings = resolveBuildSettings({ VITE_REALTIME_PORT: port }, hostPage, undefined);
    expect(settings.realtime.port).toBe(8787);
  });
});
