import { safeClientPath } from './client-path';
import { listenHost } from './host-call';

export const CHAT_NOTIFICATION_CLICKED_EVENT = 'chat-notification-clicked';

export interface NotificationClickDeps {
  readonly focusWindow: () => Promise<unknown>;
  readonly navigate: (path: string) => void;
  readonly logError: (message: string, error: unknown) => void;
}

/** A click on a chat notification: bring the window up (a failure is only logged), then go. */
export async function openNotificationRoute(
  route: unknown,
  deps: NotificationClickDeps,
): Promise<void> {
  // Only a path inside the client: a route that could leave the application is dropped.
  const path = typeof route === 'string' ? safeClientPath(route) : null;
  if (path === null) return;
  try {
    const failure = await deps.focusWindow();
    if (failure !== null) deps.logError('[ChatNotif] Erro ao focar janela:', failure);
  } catch (error) {
    deps.logError('[ChatNotif] Erro ao focar janela:', error);
  }
  deps.navigate(path);
}

/** Listens to notification clicks; returns the removal. */
export function listenNotificationClicks(deps: NotificationClickDeps): () => void {
  return listenHost(
    CHAT_NOTIFICATION_CLICKED_EVENT,
    (route) => {
      void openNotificationRoute(route, deps);
    },
    (error) => {
      deps.logError('[ChatNotif] Erro ao registrar listener:', error);
    },
  );
}
