import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AccessRemovedDialog } from './AccessRemovedDialog';

afterEach(cleanup);

describe('the access-removed dialog', () => {
  it('is absent without a target', () => {
    render(<AccessRemovedDialog target={null} />);
    expect(screen.queryByTestId('access-removed-dialog')).toBeNull();
  });

  it('cannot be dismissed and leaves for the target by its one button', () => {
    const leave = vi.fn();
    render(<AccessRemovedDialog target="/onboarding" leave={leave} />);
    const dialog = screen.getByTestId('access-removed-dialog');
    expect(dialog.textContent).toContain(
      'Você não faz mais parte desta empresa. Você será redirecionado automaticamente.',
    );
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.getByTestId('access-removed-dialog')).toBe(dialog);
    fireEvent.click(screen.getByRole('button', { name: 'Entendi' }));
    expect(leave).toHaveBeenCalledWith('/onboarding');
  });
});
