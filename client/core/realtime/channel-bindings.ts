import { useEffect, useRef } from 'react';
import {
  companyChannel,
  companyUserChannel,
  environmentChannel,
  userChannel,
  whatsAppConversationChannel,
} from './channel-names';
import { bindHandlers, type BindingKind } from './event-dispatch';
import { realtimeConnection } from './realtime-connection';
import type { EventHandlers } from './realtime-types';

type Id = number | string | null | undefined;

function present(id: Id): id is number | string {
  return id !== null && id !== undefined && id !== '';
}

/**
 * Joins `channelName` (once; joining again yields the same channel) and binds the table while the
 * calling screen lives. The handlers run in their latest version; leaving only unbinds, so that
 * other screens bound to the channel keep their bindings.
 */
export function useChannelBinding(
  kind: BindingKind,
  channelName: string | null,
  handlers: EventHandlers,
): void {
  const latest = useRef(handlers);
  useEffect(() => {
    latest.current = handlers;
  });
  // Rebinding is needed only when the set of names changes, for the kinds that bind by name.
  const names = Object.keys(handlers).sort().join('\n');

  useEffect(() => {
    const realtime = realtimeConnection();
    if (!realtime || channelName === null) return;
    const channel = realtime.subscribe(channelName);
    return bindHandlers(kind, channel, names === '' ? [] : names.split('\n'), () => latest.current);
  }, [kind, channelName, names]);
}

/** The company channel: names are bound exactly as written. */
export function useCompanyChannel(companyId: Id, handlers: EventHandlers): void {
  useChannelBinding('company', present(companyId) ? companyChannel(companyId) : null, handlers);
}

/** The signed-in user's channel: every event, with or without the leading dot. */
export function useUserChannel(userId: Id, handlers: EventHandlers): void {
  useChannelBinding('user', present(userId) ? userChannel(userId) : null, handlers);
}

/** The user's channel within a company: every event, with or without the leading dot. */
export function useCompanyUserChannel(companyId: Id, userId: Id, handlers: EventHandlers): void {
  useChannelBinding(
    'company-user',
    present(companyId) && present(userId) ? companyUserChannel(companyId, userId) : null,
    handlers,
  );
}

/** An environment's channel: every event; a throwing handler is logged and the rest go on. */
export function useEnvironmentChannel(companyId: Id, environmentId: Id, handlers: EventHandlers) {
  useChannelBinding(
    'environment',
    present(companyId) && present(environmentId)
      ? environmentChannel(companyId, environmentId)
      : null,
    handlers,
  );
}

/** A conversation's channel, named by the service (`ws_channel.name`): names bound exactly. */
export function useConversationChannel(
  channelName: string | null | undefined,
  handlers: EventHandlers,
) {
  useChannelBinding('conversation', channelName ? channelName : null, handlers);
}

/** A WhatsApp conversation's channel: both spellings of each name are bound. */
export function useWhatsAppConversationChannel(
  companyId: Id,
  conversationId: Id,
  handlers: EventHandlers,
) {
  useChannelBinding(
    'whatsapp',
    present(companyId) && present(conversationId)
      ? whatsAppConversationChannel(companyId, conversationId)
      : null,
    handlers,
  );
}

/** Leaves a channel explicitly (conversation, WhatsApp conversation and note presence owners). */
export function leaveChannel(channelName: string): void {
  realtimeConnection()?.unsubscribe(channelName);
}
