import { act, cleanup, render } from '@testing-library/react';
import { MemoryRouter, useNavigate } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useEnterprisePreferences } from './enterprise-preferences-context';
import { EnterprisePreferencesProvider } from './EnterprisePreferencesProvider';
import type { LayoutPreferences } from './preferences-service';

type Value = ReturnType<typeof useEnterprisePreferences>;
const seen: { value: Value | null; navigate: ((to: string) => void) | null } = {
  value: null,
  navigate: null,
};

function Probe({ onRender }: { onRender: (value: Value, navigate: (to: string) => void) => void }) {
  const navigate = useNavigate();
  onRender(useEnterprisePreferences(), (to) => void navigate(to));
  return null;
}

function remember(value: Value, navigate: (to: string) => void) {
  seen.value = value;
  seen.navigate = navigate;
}

function mount(service: {
  fetchLayout: () => Promise<LayoutPreferences>;
  saveLayout: () => Promise<void>;
}) {
  render(
    <MemoryRouter initialEntries={['/c/acme/my-tasks/list']}>
      <EnterprisePreferencesProvider service={service}>
        <Probe onRender={remember} />
      </EnterprisePreferencesProvider>
    </MemoryRouter>,
  );
}

function value(): Value {
  if (!seen.value) throw new Error('not rendered');
  return seen.value;
}

describe('EnterprisePreferencesProvider', () => {
  afterEach(cleanup);

  it('reads the layout when the company in the path changes, and only then', async () => {
    const fetchLayout = vi.fn(() =>
      Promise.resolve<LayoutPreferences>({ my_tasks_style: { card_painel_size: 'full' } }),
    );
    mount({ fetchLayout, saveLayout: () => Promise.resolve() });
    await act(async () => {
      await Promise.resolve();
    });
    expect(value().getLayoutForPath('/c/acme/my-tasks/list')).toBe('full');
    expect(value().getLayoutForPath('/c/acme/chat')).toBe('sidebar');

    act(() => seen.navigate?.('/c/acme/notes'));
    expect(fetchLayout).toHaveBeenCalledTimes(1);
    act(() => seen.navigate?.('/c/other/notes'));
    expect(fetchLayout).toHaveBeenCalledTimes(2);
  });

  it('a failed update returns the panel size to its previous value', async () => {
    let refuse: (reason: Error) => void = () => undefined;
    const saveLayout = vi.fn(
      () =>
        new Promise<void>((_resolve, reject) => {
          refuse = reject;
        }),
    );
    mount({
      fetchLayout: () => Promise.resolve({ chats_style: { card_painel_size: 'modal' } }),
      saveLayout,
    });
    await act(async () => {
      await Promise.resolve();
    });

    let update: Promise<void> = Promise.resolve();
    act(() => {
      update = value().updateLayout('chats_style', 'full');
    });
    // Applied at once, the whole map sent.
    expect(value().getLayoutForPath('/c/acme/chat')).toBe('full');
    expect(saveLayout).toHaveBeenCalledWith({ chats_style: { card_painel_size: 'full' } });

    await act(async () => {
      refuse(new Error('offline'));
      await update;
    });
    expect(value().getLayoutForPath('/c/acme/chat')).toBe('modal');
  });

  it('merges partial maps', async () => {
    mount({ fetchLayout: () => Promise.resolve({}), saveLayout: () => Promise.resolve() });
    await act(async () => {
      await Promise.resolve();
    });
    act(() => {
      value().mergePreferences({ my_notes_style: { card_painel_size: 'modal' } });
    });
    expect(value().getLayoutForPath('/c/acme/notes')).toBe('modal');
  });
});
