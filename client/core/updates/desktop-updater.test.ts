import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DownloadReport } from '../host-bridge/host-updater';
import { DesktopUpdater, INSTALL_ID_HEADER, UPDATE_CHECK_INTERVAL_MS } from './desktop-updater';
import { FakeUpdateHost, type FakeUpdateHostBehaviour } from './fake-update-host';
import { INSTALL_ID_KEY } from './install-id';

const API = 'http://service.test/api';
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const OFFER = { version: '1.0.35', currentVersion: '1.0.34', notes: 'Correções', pub_date: null };

const started = (contentLength: number | null): DownloadReport => ({
  event: 'Started',
  data: { contentLength },
});
const chunk = (chunkLength: number): DownloadReport => ({
  event: 'Progress',
  data: { chunkLength },
});
const finished: DownloadReport = { event: 'Finished' };

/** `/releases/latest` answering with the given criticality, or failing. */
function releases(answer: boolean | 'fails') {
  return vi.fn<typeof fetch>(() =>
    answer === 'fails'
      ? Promise.reject(new TypeError('Failed to fetch'))
      : Promise.resolve(Response.json({ version: '1.0.35', is_critical: answer })),
  );
}

let host: FakeUpdateHost;
let uninstall: () => void;

function setUp(behaviour: Partial<FakeUpdateHostBehaviour>, critical: boolean | 'fails' = false) {
  host = new FakeUpdateHost(behaviour);
  uninstall = host.install();
  const fetchImpl = releases(critical);
  const updater = new DesktopUpdater({ apiBaseUrl: API, fetchImpl });
  const history: string[] = [];
  updater.subscribe(() => {
    const { status, progress } = updater.getState();
    const entry = `${status} ${String(progress)}`;
    if (history.at(-1) !== entry) history.push(entry);
  });
  return { updater, history, fetchImpl };
}

beforeEach(() => {
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  uninstall();
  vi.useRealTimers();
});

describe('one update check', () => {
  interface Case {
    readonly name: string;
    readonly behaviour: Partial<FakeUpdateHostBehaviour>;
    readonly critical?: boolean | 'fails';
    readonly history: string[];
    readonly installed: boolean;
    readonly error?: string;
  }
  const cases: Case[] = [
    {
      name: 'no update: back to idle',
      behaviour: { offer: null },
      history: ['checking 0', 'idle 0'],
      installed: false,
    },
    {
      name: 'an update downloads with progress and waits, ready',
      behaviour: { offer: OFFER, reports: [started(200), chunk(50), chunk(150), finished] },
      history: ['checking 0', 'downloading 0', 'downloading 0.25', 'downloading 1', 'ready 1'],
      installed: false,
    },
    {
      name: 'an unknown length leaves the progress at 0 until the package is in',
      behaviour: { offer: OFFER, reports: [started(null), chunk(50), finished] },
      history: ['checking 0', 'downloading 0', 'ready 1'],
      installed: false,
    },
    {
      name: 'a critical update installs and relaunches without a ready state',
      behaviour: { offer: OFFER, reports: [started(100), chunk(100), finished] },
      critical: true,
      history: ['checking 0', 'downloading 0', 'downloading 1', 'installing 1'],
      installed: true,
    },
    {
      name: 'a failed releases request counts as not critical',
      behaviour: { offer: OFFER, reports: [started(10), chunk(10), finished] },
      critical: 'fails',
      history: ['checking 0', 'downloading 0', 'downloading 1', 'ready 1'],
      installed: false,
    },
    {
      name: 'a failed check ends in the error state',
      behaviour: { checkError: 'update endpoint answered 500' },
      history: ['checking 0', 'error 0'],
      installed: false,
      error: 'update endpoint answered 500',
    },
    {
      name: 'a package with a bad signature ends in the error state',
      behaviour: {
        offer: OFFER,
        reports: [started(100), chunk(100), finished],
        downloadError: 'signature verification failed',
      },
      history: ['checking 0', 'downloading 0', 'downloading 1', 'error 1'],
      installed: false,
      error: 'signature verification failed',
    },
    {
      name: 'a failed install of a critical update ends in the error state',
      behaviour: { offer: OFFER, reports: [], installError: 'cannot replace the executable' },
      critical: true,
      history: ['checking 0', 'downloading 0', 'installing 1', 'error 1'],
      installed: false,
      error: 'cannot replace the executable',
    },
  ];

  it.each(cases)('$name', async (row) => {
    const { updater, history } = setUp(row.behaviour, row.critical);
    await updater.check();

    expect(history).toEqual(row.history);
    expect(updater.getState().error).toBe(row.error ?? '');
    expect(host.callsTo('process:restart')).toHaveLength(row.installed ? 1 : 0);
    if (row.installed) expect(host.callsTo('updater:install')).toHaveLength(1);
    if (row.behaviour.offer) {
      expect(updater.getState()).toMatchObject({
        version: '1.0.35',
        notes: 'Correções',
        isCritical: row.critical === true,
      });
    }
    // Every step goes to the console and the host's log with the prefix; failures as errors.
    const lines = host.logLines();
    expect(lines.length).toBeGreaterThanOrEqual(2);
    for (const line of lines) expect(line).toMatch(/^\[useDesktopUpdate\] /);
    expect(host.logLines('error').length > 0).toBe(row.error !== undefined);
    expect(vi.mocked(console.info)).toHaveBeenCalledWith(lines[0]);
  });

  it('asks /releases/latest on the API base without credentials, only when an update exists', async () => {
    const { updater, fetchImpl } = setUp({ offer: OFFER, reports: [] });
    await updater.check();
    expect(fetchImpl).toHaveBeenCalledOnce();
    const [url, init] = fetchImpl.mock.calls[0] ?? [];
    expect(url).toBe(`${API}/releases/latest`);
    expect(init?.credentials).toBe('omit');

    const second = setUp({ offer: null });
    await second.updater.check();
    expect(second.fetchImpl).not.toHaveBeenCalled();
  });

  it('stops listening to download reports once the download is over', async () => {
    const { updater } = setUp({ offer: OFFER, reports: [started(1), chunk(1)] });
    await updater.check();
    expect(host.listenerCount('updater://download')).toBe(0);
  });
});

describe('the installation id', () => {
  const idSent = (call: number) =>
    (host.callsTo('updater:check')[call]?.args.headers as Record<string, string>)[
      INSTALL_ID_HEADER
    ];

  it.each([
    { name: 'a stored id is sent as it is', stored: 'c0ffee00-0000-4000-8000-000000000001' },
    { name: 'a missing id is created and saved', stored: undefined },
    { name: 'a stored value that is not an id is replaced', stored: 42 },
  ])('$name, and read once per run', async ({ stored }) => {
    const { updater } = setUp({ offer: null });
    if (stored !== undefined) host.storeFile.set(INSTALL_ID_KEY, stored);
    await updater.check();
    await updater.check();

    const sent = idSent(0);
    expect(idSent(1)).toBe(sent);
    expect(host.callsTo('store:get')).toHaveLength(1);
    expect(host.callsTo('store:get')[0]?.args).toEqual({
      path: 'tovu-app.json',
      key: 'install_id',
    });
    if (typeof stored === 'string') {
      expect(sent).toBe(stored);
      expect(host.callsTo('store:set')).toHaveLength(0);
    } else {
      expect(sent).toMatch(UUID);
      expect(host.storeFile.get(INSTALL_ID_KEY)).toBe(sent);
      expect(host.callsTo('store:save')).toHaveLength(1);
    }
  });

  it('lives in memory for the run when the store fails', async () => {
    const { updater } = setUp({ offer: null, storeFails: true });
    await updater.check();
    await updater.check();
    expect(idSent(0)).toMatch(UUID);
    expect(idSent(1)).toBe(idSent(0));
    expect(updater.getState().status).toBe('idle');
    expect(host.logLines('error')).toEqual([
      expect.stringMatching(/^\[useDesktopUpdate\] store unavailable/),
    ]);
  });
});

describe('hourly checks', () => {
  it.each([
    { name: 'repeat every hour while idle', offer: null, checks: [1, 1, 2, 3] },
    { name: 'repeat after an error', offer: 'error', checks: [1, 1, 2, 3] },
    { name: 'are skipped while an update is ready', offer: OFFER, checks: [1, 1, 1, 1] },
  ] as const)('$name', async ({ offer, checks }) => {
    vi.useFakeTimers();
    const { updater } = setUp(
      offer === 'error'
        ? { checkError: 'offline' }
        : { offer, reports: [started(1), chunk(1), finished] },
    );
    const stop = updater.start();
    const seen: number[] = [];
    for (const elapsed of [0, UPDATE_CHECK_INTERVAL_MS - 1, 1, UPDATE_CHECK_INTERVAL_MS]) {
      await vi.advanceTimersByTimeAsync(elapsed);
      seen.push(host.callsTo('updater:check').length);
    }
    expect(seen).toEqual(checks);
    if (offer === OFFER) {
      expect(host.logLines()).toContain('[useDesktopUpdate] check skipped: ready');
    }

    stop();
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS * 2);
    expect(host.callsTo('updater:check')).toHaveLength(checks.at(-1) ?? 0);
  });

  it('does not start a second check while one is running', async () => {
    const { updater } = setUp({ offer: null });
    await Promise.all([updater.check(), updater.check()]);
    expect(host.callsTo('updater:check')).toHaveLength(1);
  });
});

describe('applying a ready update', () => {
  it.each([
    { name: 'installs, then relaunches', installError: null, history: ['installing 1'] },
    {
      name: 'ends in the error state when the install fails',
      installError: 'disk full',
      history: ['installing 1', 'error 1'],
    },
  ])('$name', async ({ installError, history }) => {
    const { updater, history: seen } = setUp({ offer: OFFER, reports: [], installError });
    await updater.check();
    expect(updater.getState().status).toBe('ready');
    seen.length = 0;

    await updater.apply();
    expect(seen).toEqual(history);
    expect(host.callsTo('updater:install')).toHaveLength(1);
    expect(host.callsTo('process:restart')).toHaveLength(installError ? 0 : 1);
    expect(updater.getState().error).toBe(installError ?? '');
  });

  it('is ignored unless an update is ready', async () => {
    const { updater } = setUp({ offer: null });
    await updater.check();
    await updater.apply();
    expect(host.callsTo('updater:install')).toHaveLength(0);
    expect(updater.getState().status).toBe('idle');
  });
});

describe('an install from a system package', () => {
  const PACKAGE_OFFER = { ...OFFER, installKind: 'package' };
  const handedOff = (opened: boolean) => ({
    package: '/home/ana/.cache/app.tovu.Desktop/updates/tovu_1.0.35.deb',
    opened,
    command: "sudo apt install '/home/ana/.cache/app.tovu.Desktop/updates/tovu_1.0.35.deb'",
  });

  it.each([false, true])(
    'waits for the user even when the release is critical (%s)',
    async (critical) => {
      const { updater, history } = setUp({ offer: PACKAGE_OFFER, reports: [] }, critical);
      await updater.check();
      expect(history).toEqual(['checking 0', 'downloading 0', 'ready 1']);
      expect(updater.getState()).toMatchObject({
        installKind: 'package',
        isCritical: critical,
        notes: 'Correções',
        handoff: null,
      });
      expect(host.callsTo('updater:install')).toHaveLength(0);
    },
  );

  it.each([true, false])(
    'hands the package to the installer, never relaunching (installer opened: %s)',
    async (opened) => {
      const answer = handedOff(opened);
      const { updater } = setUp({ offer: PACKAGE_OFFER, reports: [], installAnswer: answer });
      await updater.check();
      await updater.apply();
      expect(updater.getState()).toMatchObject({
        status: 'ready',
        handoff: { opened, command: answer.command },
      });
      expect(host.callsTo('process:restart')).toHaveLength(0);

      // The package was handed on once; applying again does nothing more.
      await updater.apply();
      expect(host.callsTo('updater:install')).toHaveLength(1);
    },
  );

  it('ends in the error state when the host refuses the package', async () => {
    const { updater } = setUp({
      offer: PACKAGE_OFFER,
      reports: [],
      installError: 'update install failed: no verified package',
    });
    await updater.check();
    await updater.apply();
    expect(updater.getState()).toMatchObject({ status: 'error', handoff: null });
    expect(host.callsTo('process:restart')).toHaveLength(0);
  });
});
