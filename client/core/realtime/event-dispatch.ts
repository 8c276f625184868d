import type { EventHandlers, RealtimeChannel } from './realtime-types';

/**
 * How each kind of channel matches event names to handlers. The service sends names either plain
 * ("note.updated") or with a leading dot (".note.updated"):
 * - company and conversation channels bind each name exactly as the caller wrote it, so callers
 *   register both forms where both may arrive;
 * - user, company-user and environment channels receive every event, and look the handler up under
 *   the raw name first, then under the name without its leading dot;
 * - WhatsApp conversation channels bind both forms of each name themselves.
 */
export type BindingKind =
  'company' | 'user' | 'company-user' | 'environment' | 'conversation' | 'whatsapp';

const GLOBAL_KINDS: ReadonlySet<BindingKind> = new Set(['user', 'company-user', 'environment']);

const LOG_PREFIX: Readonly<Record<BindingKind, string>> = {
  company: '[CompanyWS]',
  user: '[UserWS]',
  'company-user': '[CompanyUserWS]',
  environment: '[EnvironmentWS]',
  conversation: '[ChatWS]',
  whatsapp: '[WhatsAppWS]',
};

export function stripLeadingDot(eventName: string): string {
  return eventName.startsWith('.') ? eventName.slice(1) : eventName;
}

/** The handler of a channel that receives every event: the raw name, then without the dot. */
export function handlerForEvent(
  handlers: EventHandlers,
  eventName: string,
): ((payload: unknown) => void) | undefined {
  if (Object.hasOwn(handlers, eventName)) return handlers[eventName];
  const stripped = stripLeadingDot(eventName);
  return Object.hasOwn(handlers, stripped) ? handlers[stripped] : undefined;
}

/** Both spellings of an event name, the given one first. */
export function bothForms(eventName: string): readonly string[] {
  const plain = stripLeadingDot(eventName);
  return eventName.startsWith('.') ? [eventName, plain] : [eventName, `.${plain}`];
}

/** The names a channel of this kind binds one by one (none for the kinds that receive all). */
export function namesToBind(kind: BindingKind, handlerNames: readonly string[]): string[] {
  if (GLOBAL_KINDS.has(kind)) return [];
  if (kind !== 'whatsapp') return [...new Set(handlerNames)];
  return [...new Set(handlerNames.flatMap((name) => bothForms(name)))];
}

function run(
  kind: BindingKind,
  eventName: string,
  handler: (payload: unknown) => void,
  data: unknown,
) {
  try {
    handler(data);
  } catch (error) {
    // One failing handler must not stop the others on the channel.
    console.error(`${LOG_PREFIX[kind]} handler threw for event=${eventName}`, error);
  }
}

/**
 * Binds a handler table to a channel by the rule of its kind. `latest` is read at each event, so
 * that the screen's newest handlers run. Returns the unbinding.
 */
export function bindHandlers(
  kind: BindingKind,
  channel: RealtimeChannel,
  handlerNames: readonly string[],
  latest: () => EventHandlers,
): () => void {
  if (GLOBAL_KINDS.has(kind)) {
    const onAny = (eventName: string, data: unknown) => {
      const handler = handlerForEvent(latest(), eventName);
      if (handler) run(kind, eventName, handler, data);
    };
    channel.bind_global(onAny);
    return () => {
      channel.unbind_global(onAny);
    };
  }

  const bound = namesToBind(kind, handlerNames).map((eventName) => {
    const onEvent = (data: unknown) => {
      const handlers = latest();
      // WhatsApp channels bind both spellings; either finds the handler.
      const handler =
        kind === 'whatsapp'
          ? (handlerForEvent(handlers, eventName) ?? handlers[`.${eventName}`])
          : handlers[eventName];
      if (handler) run(kind, eventName, handler, data);
    };
    channel.bind(eventName, onEvent);
    return { eventName, onEvent };
  });
  return () => {
    for (const { eventName, onEvent } of bound) channel.unbind(eventName, onEvent);
  };
}
