import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopUpdater } from './desktop-updater';
import { FakeUpdateHost } from './fake-update-host';
import { BANNER_HEIGHT_VARIABLE, UpdateBanner } from './UpdateBanner';
import { INITIAL_UPDATE_STATE, type UpdateState, type UpdateStatus } from './update-state';
import { useDesktopUpdate } from './useDesktopUpdate';

const bannerHeight = () => document.documentElement.style.getPropertyValue(BANNER_HEIGHT_VARIABLE);

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(
    DOMRect.fromRect({ x: 0, y: 0, width: 800, height: 36 }),
  );
});

afterEach(() => {
  cleanup();
  document.documentElement.style.removeProperty(BANNER_HEIGHT_VARIABLE);
});

describe('the update banner', () => {
  const stateOf = (status: UpdateStatus, isCritical = false): UpdateState => ({
    ...INITIAL_UPDATE_STATE,
    status,
    isCritical,
    version: '1.0.35',
  });

  it.each([
    {
      state: stateOf('ready'),
      text: 'Nova versão 1.0.35 pronta para instalar.Aplicar e reiniciar',
      tone: 'bg-violet-600',
    },
    {
      state: stateOf('installing'),
      text: 'Aplicando atualização, o app vai reiniciar…',
      tone: 'bg-violet-800',
    },
    {
      state: stateOf('installing', true),
      text: 'Atualização obrigatória — aplicando, o app vai reiniciar…',
      tone: 'bg-red-600',
    },
  ])('shows "$text" on $tone for $state.status', ({ state, text, tone }) => {
    render(<UpdateBanner state={state} onApply={() => undefined} />);
    const banner = screen.getByTestId('update-banner');
    expect(banner.textContent).toBe(text);
    expect(banner.className).toContain(tone);
    expect(bannerHeight()).toBe('36px');
  });

  it.each(['idle', 'checking', 'downloading', 'error'] as const)(
    'is hidden and takes no room while %s',
    (status) => {
      document.documentElement.style.setProperty(BANNER_HEIGHT_VARIABLE, '36px');
      render(<UpdateBanner state={stateOf(status)} onApply={() => undefined} />);
      expect(screen.queryByTestId('update-banner')).toBeNull();
      expect(bannerHeight()).toBe('0px');
    },
  );

  it.each([
    {
      name: 'offers the package installer with the notes',
      handoff: null,
      text: 'Nova versão 1.0.35 disponível.CorreçõesAbrir no instalador de pacotes',
    },
    {
      name: 'says the installer opens, with the command beside it',
      handoff: { opened: true, command: "sudo apt install '/tmp/tovu_1.0.35.deb'" },
      text: "O instalador de pacotes abre a versão 1.0.35; reinicie o Tovu depois de instalar. Também é possível instalar com:sudo apt install '/tmp/tovu_1.0.35.deb'",
    },
    {
      name: 'shows the command when no installer opened',
      handoff: { opened: false, command: "sudo apt install '/tmp/tovu_1.0.35.deb'" },
      text: "Para instalar a versão 1.0.35, execute:sudo apt install '/tmp/tovu_1.0.35.deb'",
    },
  ])('for a system package: $name', ({ handoff, text }) => {
    const onApply = vi.fn();
    const state: UpdateState = {
      ...stateOf('ready', true),
      notes: 'Correções',
      installKind: 'package',
      handoff,
    };
    render(<UpdateBanner state={state} onApply={onApply} />);
    const banner = screen.getByTestId('update-banner');
    expect(banner.textContent).toBe(text);
    expect(banner.className).toContain('bg-red-600');
    expect(bannerHeight()).toBe('36px');
    const button = screen.queryByRole('button', { name: 'Abrir no instalador de pacotes' });
    if (handoff) {
      expect(button).toBeNull();
    } else {
      fireEvent.click(button as HTMLElement);
      expect(onApply).toHaveBeenCalledOnce();
    }
  });

  it('gives its room back when it goes away', () => {
    const onApply = vi.fn();
    const view = render(<UpdateBanner state={stateOf('ready')} onApply={onApply} />);
    fireEvent.click(screen.getByRole('button', { name: 'Aplicar e reiniciar' }));
    expect(onApply).toHaveBeenCalledOnce();
    view.unmount();
    expect(bannerHeight()).toBe('0px');
  });
});

describe('useDesktopUpdate with the banner', () => {
  function Frame({ updater }: { readonly updater: DesktopUpdater }) {
    const update = useDesktopUpdate(updater);
    return <UpdateBanner state={update} onApply={update.apply} />;
  }

  it('checks at mount, offers the downloaded update and applies it on request', async () => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    const host = new FakeUpdateHost({
      offer: { version: '1.0.35', notes: '' },
      reports: [{ event: 'Finished' }],
    });
    const uninstall = host.install();
    try {
      const updater = new DesktopUpdater({
        apiBaseUrl: 'http://service.test/api',
        fetchImpl: () => Promise.resolve(Response.json({ is_critical: false })),
      });
      render(<Frame updater={updater} />);
      const apply = await screen.findByRole('button', { name: 'Aplicar e reiniciar' });
      expect(screen.getByTestId('update-banner').textContent).toContain(
        'Nova versão 1.0.35 pronta para instalar.',
      );

      await act(async () => {
        fireEvent.click(apply);
        await Promise.resolve();
      });
      expect(screen.getByTestId('update-banner').textContent).toBe(
        'Aplicando atualização, o app vai reiniciar…',
      );
      await waitFor(() => {
        expect(host.callsTo('process:restart')).toHaveLength(1);
      });
      const operations = host.calls.map((call) => call.name).filter((name) => name !== 'log:log');
      expect(operations.slice(-2)).toEqual(['updater:install', 'process:restart']);
    } finally {
      uninstall();
    }
  });
});
