import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HealthLoader, ServiceHealth } from './health-service';
import { ServiceStatusScreen } from './ServiceStatusScreen';

const healthy: ServiceHealth = { status: 'ok', name: 'tovu-service', version: '1.0.34' };

/** A loader whose answers the test settles by hand, one per call. */
function manualLoader() {
  const pending: { resolve: (h: ServiceHealth) => void; reject: (e: Error) => void }[] = [];
  const load = vi.fn<HealthLoader>(
    () =>
      new Promise<ServiceHealth>((resolve, reject) => {
        pending.push({ resolve, reject });
      }),
  );
  const settle = async (index: number, outcome: ServiceHealth | Error) => {
    const call = pending[index];
    if (!call) throw new Error(`no call #${String(index)}`);
    await act(async () => {
      if (outcome instanceof Error) call.reject(outcome);
      else call.resolve(outcome);
      await Promise.resolve();
    });
  };
  return { load, settle };
}

const statusElement = () => screen.getByTestId('service-status');
const retryButton = () => screen.queryByRole('button', { name: 'Tentar novamente' });

describe('ServiceStatusScreen', () => {
  afterEach(cleanup);

  it('shows checking, then the version once the service answers', async () => {
    const { load, settle } = manualLoader();
    render(<ServiceStatusScreen loadHealth={load} />);

    expect(statusElement().dataset.state).toBe('checking');
    expect(statusElement().textContent).toContain('Verificando o serviço…');
    expect(retryButton()).toBeNull();

    await settle(0, healthy);

    expect(statusElement().dataset.state).toBe('reachable');
    expect(statusElement().textContent).toContain('Serviço disponível');
    expect(screen.getByTestId('service-version').textContent).toBe('1.0.34');
    expect(retryButton()).toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('shows unreachable with a retry that checks again and recovers', async () => {
    const { load, settle } = manualLoader();
    render(<ServiceStatusScreen loadHealth={load} />);

    await settle(0, new Error('connection refused'));
    expect(statusElement().dataset.state).toBe('unreachable');
    expect(statusElement().textContent).toContain('Serviço indisponível');
    expect(screen.queryByTestId('service-version')).toBeNull();

    const button = retryButton();
    expect(button).not.toBeNull();
    act(() => {
      if (button) fireEvent.click(button);
    });
    expect(statusElement().dataset.state).toBe('checking');
    expect(retryButton()).toBeNull();
    expect(load).toHaveBeenCalledTimes(2);

    await settle(1, healthy);
    expect(statusElement().dataset.state).toBe('reachable');
  });

  it('aborts the pending check when unmounted', () => {
    const { load } = manualLoader();
    const view = render(<ServiceStatusScreen loadHealth={load} />);
    const signal = load.mock.calls.at(-1)?.[0]?.signal;
    expect(signal?.aborted).toBe(false);
    view.unmount();
    expect(signal?.aborted).toBe(true);
  });
});
