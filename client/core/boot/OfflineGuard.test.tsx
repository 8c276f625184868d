import { act, cleanup, render, screen } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OfflineGuard } from './OfflineGuard';

function goOnline(online: boolean) {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
  act(() => {
    window.dispatchEvent(new Event(online ? 'online' : 'offline'));
  });
}

describe('OfflineGuard', () => {
  afterEach(cleanup);

  it('covers the application while offline and announces the way back', () => {
    const success = vi.spyOn(toast, 'success').mockReturnValue(1);
    render(
      <OfflineGuard>
        <p>application</p>
      </OfflineGuard>,
    );
    expect(screen.queryByTestId('offline-notice')).toBeNull();

    goOnline(false);
    expect(screen.getByTestId('offline-notice').textContent).toContain('Conexão Perdida');
    // The application stays mounted under the notice.
    expect(screen.getByText('application')).toBeTruthy();
    expect(success).not.toHaveBeenCalled();

    goOnline(true);
    expect(screen.queryByTestId('offline-notice')).toBeNull();
    expect(success).toHaveBeenCalledWith('Você está online novamente!', {
      description: 'Sua conexão foi restaurada.',
    });
  });
});
