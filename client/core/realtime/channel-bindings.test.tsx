import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { listenWindowEvent, PRESENCE_SNAPSHOT_EVENT } from '../events/window-events';
import { useCompanyChannel, useUserChannel } from './channel-bindings';
import { FakeChannel } from './fake-channel';
import { setRealtimeConnection } from './realtime-connection';
import type { EventHandlers, RealtimeConnection } from './realtime-types';
import { useCompanyPresence } from './use-company-presence';

function fakeRealtime() {
  const channels = new Map<string, FakeChannel>();
  const left: string[] = [];
  const realtime: RealtimeConnection = {
    subscribe: (name) => {
      const channel = channels.get(name) ?? new FakeChannel();
      channels.set(name, channel);
      return channel;
    },
    unsubscribe: (name) => {
      left.push(name);
    },
    connect: () => undefined,
    connection: {
      state: 'connected',
      socket_id: '1.1',
      bind: () => undefined,
      unbind: () => undefined,
    },
  };
  setRealtimeConnection(realtime);
  return { channel: (name: string) => channels.get(name), left };
}

afterEach(() => {
  cleanup();
  setRealtimeConnection(null);
});

describe('channel bindings of a screen', () => {
  it('join the channel, call the newest handlers and unbind when the screen goes', () => {
    const { channel } = fakeRealtime();
    const first = vi.fn();
    const second = vi.fn();
    const { rerender, unmount } = renderHook(
      ({ handlers }: { handlers: EventHandlers }) => {
        useUserChannel(7, handlers);
      },
      { initialProps: { handlers: { 'note.updated': first } } },
    );
    rerender({ handlers: { 'note.updated': second } });
    channel('private-user.7')?.emit('.note.updated', { note_id: 1 });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith({ note_id: 1 });
    unmount();
    expect(channel('private-user.7')?.boundCount()).toBe(0);
  });

  it('bind nothing while the ids are unknown', () => {
    const { channel } = fakeRealtime();
    renderHook(() => {
      useCompanyChannel(null, { 'x.y': vi.fn() });
    });
    expect(channel('private-enterprise.null')).toBeUndefined();
  });

  it('rebind a company channel when the screen adds a name', () => {
    const { channel } = fakeRealtime();
    const added = vi.fn();
    const { rerender } = renderHook<undefined, { handlers: EventHandlers }>(
      ({ handlers }) => {
        useCompanyChannel(3, handlers);
      },
      { initialProps: { handlers: { 'a.b': vi.fn() } } },
    );
    rerender({ handlers: { 'a.b': vi.fn(), 'c.d': added } });
    channel('private-enterprise.3')?.emit('c.d', 1);
    expect(added).toHaveBeenCalledWith(1);
    expect(channel('private-enterprise.3')?.boundCount()).toBe(2);
  });
});

describe('the company presence list', () => {
  it('follows the protocol’s members, announces the snapshot and is left with the company', () => {
    const { channel, left } = fakeRealtime();
    const snapshots = vi.fn();
    const stop = listenWindowEvent(PRESENCE_SNAPSHOT_EVENT, snapshots);
    const { result, rerender } = renderHook<
      ReturnType<typeof useCompanyPresence>,
      { company: number | null }
    >(({ company }) => useCompanyPresence(company, true), { initialProps: { company: 3 } });
    const presence = channel('presence-enterprise.3');
    act(() => {
      presence?.emit('pusher:subscription_succeeded', {
        members: { '7': { name: 'Ana', status: 'online' } },
      });
    });
    expect(snapshots).toHaveBeenCalledWith({
      members: [{ id: '7', name: 'Ana', status: 'online' }],
    });
    act(() => {
      presence?.emit('pusher:member_added', { id: '8', info: { name: 'Bia' } });
      presence?.emit('pusher:member_added', { id: '8', info: { name: 'Bia' } });
    });
    expect(result.current.map((member) => member.id)).toEqual(['7', '8']);
    act(() => {
      presence?.emit('pusher:member_removed', { id: '7', info: {} });
    });
    expect(result.current.map((member) => member.id)).toEqual(['8']);

    rerender({ company: null });
    expect(result.current).toEqual([]);
    expect(left).toEqual(['presence-enterprise.3']);
    expect(presence?.boundCount()).toBe(0);
    stop();
  });
});
