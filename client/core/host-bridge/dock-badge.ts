/** The part of a conversation the dock badge counts. */
export interface BadgeConversation {
  readonly kind?: string | null;
  readonly unread_messages?: number | null;
}

/**
 * The dock badge: the unread total of direct conversations as text, else "●" when other
 * conversations have unread messages, else null (no badge). Only positive counts add up.
 */
export function dockBadgeLabel(conversations: Iterable<BadgeConversation>): string | null {
  let direct = 0;
  let other = 0;
  for (const conversation of conversations) {
    const unread = conversation.unread_messages;
    if (typeof unread !== 'number' || !(unread > 0)) continue;
    if (conversation.kind === 'direct') direct += unread;
    else other += unread;
  }
  if (direct > 0) return String(direct);
  if (other > 0) return '●';
  return null;
}
