import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OpenPage } from './OpenPage';

function Landed() {
  const { pathname, search } = useLocation();
  return <p data-testid="landed">{pathname + search}</p>;
}

function renderOpen(address: string, launch = vi.fn<(link: string) => void>()) {
  render(
    <MemoryRouter initialEntries={[address]}>
      <Routes>
        <Route path="/open" element={<OpenPage launch={launch} />} />
        <Route path="*" element={<Landed />} />
      </Routes>
    </MemoryRouter>,
  );
  return launch;
}

const phase = () => screen.getByTestId('open-page').dataset.phase;

afterEach(() => {
  cleanup();
  delete window.__TOVU_HOST__;
  vi.useRealTimers();
});

describe('/open inside the desktop host', () => {
  it.each([
    ['/open?to=%2Fc%2Fabc%2Fnotes', '/c/abc/notes'],
    ['/open?to=%2F%2Fevil.example', '/'],
    ['/open', '/'],
  ])('%s goes straight to %s without trying the scheme', (address, path) => {
    window.__TOVU_HOST__ = {
      invoke: () => Promise.resolve(null),
      listen: () => Promise.resolve(() => undefined),
      ready: () => Promise.resolve(),
    };
    const launch = renderOpen(address);
    expect(screen.getByTestId('landed').textContent).toBe(path);
    expect(launch).not.toHaveBeenCalled();
  });
});

describe('/open in a browser', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  const advance = (ms: number) =>
    act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });

  it('tries the desktop application and offers the browser after 1,500 ms', async () => {
    const launch = renderOpen('/open?to=%2Fc%2Fabc%3Fx%3D1');
    expect(launch).toHaveBeenCalledExactlyOnceWith('tovu://app/c/abc?x=1');
    expect(phase()).toBe('trying');

    await advance(1499);
    expect(phase()).toBe('trying');
    await advance(1);
    expect(phase()).toBe('offer');
    expect(screen.getByText('Não foi possível abrir o aplicativo para desktop.')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Continuar no navegador' }));
    expect(screen.getByTestId('landed').textContent).toBe('/c/abc?x=1');
  });

  it('tries again on request, with a fresh wait', async () => {
    const launch = renderOpen('/open?to=%2Fwork');
    await advance(1500);
    fireEvent.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    expect(launch).toHaveBeenCalledTimes(2);
    expect(launch).toHaveBeenLastCalledWith('tovu://app/work');
    expect(phase()).toBe('trying');
    await advance(1499);
    expect(phase()).toBe('trying');
    await advance(1);
    expect(phase()).toBe('offer');
  });

  it.each([
    {
      name: 'focus lost after 300 ms means it opened',
      afterMs: 301,
      signal: 'blur',
      shown: 'opened',
    },
    { name: 'focus lost sooner is ignored', afterMs: 200, signal: 'blur', shown: 'trying' },
    { name: 'a hidden page means it opened', afterMs: 50, signal: 'hidden', shown: 'opened' },
  ])('$name', async ({ afterMs, signal, shown }) => {
    renderOpen('/open?to=%2Fc%2F1');
    await advance(afterMs);
    act(() => {
      if (signal === 'blur') {
        window.dispatchEvent(new Event('blur'));
      } else {
        vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
        document.dispatchEvent(new Event('visibilitychange'));
      }
    });
    expect(phase()).toBe(shown);
    if (shown === 'opened') {
      expect(screen.getByText(/O aplicativo para desktop foi aberto/)).toBeTruthy();
      // Once opened, the time-out offers nothing.
      await advance(2000);
      expect(phase()).toBe('opened');
    }
  });
});
