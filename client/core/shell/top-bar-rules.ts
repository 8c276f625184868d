export type TopBarButton = 'home' | 'tasks' | 'calendar' | 'notes' | 'chat';

/** The button the path belongs to. */
export function activeTopBarButton(pathname: string): TopBarButton {
  if (pathname.includes('/chat')) return 'chat';
  if (pathname.includes('/notes')) return 'notes';
  if (pathname.includes('/my-tasks/calendar')) return 'calendar';
  if (pathname.includes('/my-tasks')) return 'tasks';
  return 'home';
}

/** A conversation as the conversations button needs it. */
export interface ConversationSummary {
  readonly id: number | string;
  readonly lastSentAt?: string | null;
}

/**
 * Where the conversations button goes: the messages of the open conversation, else of the one
 * with the newest last message, else the company's conversations.
 */
export function conversationsTarget(
  companyPath: string,
  currentConversationId: number | string | null,
  conversations: readonly ConversationSummary[],
): string {
  if (currentConversationId !== null && currentConversationId !== '') {
    return `${companyPath}/chat/${String(currentConversationId)}/messages`;
  }
  let newest: ConversationSummary | null = null;
  let newestTime = -Infinity;
  for (const conversation of conversations) {
    const time = conversation.lastSentAt ? Date.parse(conversation.lastSentAt) : NaN;
    if (Number.isFinite(time) && time > newestTime) {
      newest = conversation;
      newestTime = time;
    }
  }
  return newest ? `${companyPath}/chat/${String(newest.id)}/messages` : `${companyPath}/chat`;
}
