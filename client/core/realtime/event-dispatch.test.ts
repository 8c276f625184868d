import { describe, expect, it, vi } from 'vitest';
import { bindHandlers, bothForms, handlerForEvent, type BindingKind } from './event-dispatch';
import { FakeChannel } from './fake-channel';
import type { EventHandlers } from './realtime-types';

/** Binds one handler under `registered` and emits `sent`: how many times did it run? */
function deliveries(kind: BindingKind, registered: string, sent: string): number {
  const channel = new FakeChannel();
  const handler = vi.fn();
  const handlers: EventHandlers = { [registered]: handler };
  bindHandlers(kind, channel, Object.keys(handlers), () => handlers);
  channel.emit(sent, { id: 1 });
  return handler.mock.calls.length;
}

describe('event names with and without the leading dot, per channel kind', () => {
  it.each([
    // kind, registered as, sent as, deliveries
    ['company', 'note.updated', 'note.updated', 1],
    ['company', 'note.updated', '.note.updated', 0],
    ['company', '.note.updated', '.note.updated', 1],
    ['conversation', 'chat.message.sent', 'chat.message.sent', 1],
    ['conversation', 'chat.message.sent', '.chat.message.sent', 0],
    ['conversation', '.chat.message.sent', '.chat.message.sent', 1],
    ['user', 'note.updated', '.note.updated', 1],
    ['user', 'note.updated', 'note.updated', 1],
    ['user', '.note.updated', '.note.updated', 1],
    ['user', '.note.updated', 'note.updated', 0],
    ['company-user', 'chat.created', '.chat.created', 1],
    ['company-user', 'chat.created', 'chat.created', 1],
    ['environment', 'card.updated', '.card.updated', 1],
    ['environment', 'card.updated', 'card.updated', 1],
    ['whatsapp', 'wp.message.sent', 'wp.message.sent', 1],
    ['whatsapp', 'wp.message.sent', '.wp.message.sent', 1],
    ['whatsapp', '.wp.message.sent', 'wp.message.sent', 1],
    ['whatsapp', '.wp.message.sent', '.wp.message.sent', 1],
  ] as const)('%s: handler %s, event %s → %i', (kind, registered, sent, expected) => {
    expect(deliveries(kind, registered, sent)).toBe(expected);
  });

  it('looks up the raw name before the name without the dot', () => {
    const plain = vi.fn();
    const dotted = vi.fn();
    handlerForEvent({ 'a.b': plain, '.a.b': dotted }, '.a.b')?.('x');
    expect(dotted).toHaveBeenCalledWith('x');
    expect(plain).not.toHaveBeenCalled();
  });

  it('spells a name both ways', () => {
    expect(bothForms('a.b')).toEqual(['a.b', '.a.b']);
    expect(bothForms('.a.b')).toEqual(['.a.b', 'a.b']);
  });

  it('delivers an event once when a caller registered both spellings on a WhatsApp channel', () => {
    const channel = new FakeChannel();
    const plain = vi.fn();
    const dotted = vi.fn();
    const handlers: EventHandlers = { 'wp.x': plain, '.wp.x': dotted };
    bindHandlers('whatsapp', channel, Object.keys(handlers), () => handlers);
    channel.emit('.wp.x');
    channel.emit('wp.x');
    expect(dotted).toHaveBeenCalledTimes(1);
    expect(plain).toHaveBeenCalledTimes(1);
  });
});

describe('bindings of screens', () => {
  it('always call the latest handlers', () => {
    const channel = new FakeChannel();
    const first = vi.fn();
    const second = vi.fn();
    let current: EventHandlers = { 'x.y': first };
    bindHandlers('company', channel, ['x.y'], () => current);
    current = { 'x.y': second };
    channel.emit('x.y', 1);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith(1);
  });

  it('of two screens both receive each event; leaving one keeps the other', () => {
    const channel = new FakeChannel();
    const one = vi.fn();
    const two = vi.fn();
    const unbindOne = bindHandlers('company', channel, ['e.v'], () => ({ 'e.v': one }));
    bindHandlers('company', channel, ['e.v'], () => ({ 'e.v': two }));
    channel.emit('e.v');
    unbindOne();
    channel.emit('e.v');
    expect(one).toHaveBeenCalledTimes(1);
    expect(two).toHaveBeenCalledTimes(2);
  });

  it.each(['company', 'user', 'company-user', 'environment', 'conversation', 'whatsapp'] as const)(
    'of kind %s leave nothing bound when the screen goes',
    (kind) => {
      const channel = new FakeChannel();
      const unbind = bindHandlers(kind, channel, ['a.b', 'c.d'], () => ({}));
      unbind();
      expect(channel.boundCount()).toBe(0);
    },
  );

  it('log a throwing environment handler and keep the others running', () => {
    const channel = new FakeChannel();
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const other = vi.fn();
    bindHandlers('environment', channel, [], () => ({
      'card.updated': () => {
        throw new Error('boom');
      },
    }));
    bindHandlers('environment', channel, [], () => ({ 'card.updated': other }));
    channel.emit('.card.updated', {});
    expect(other).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledWith(
      '[EnvironmentWS] handler threw for event=.card.updated',
      expect.any(Error),
    );
  });
});
