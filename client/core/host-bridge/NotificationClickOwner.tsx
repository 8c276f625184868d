import { useEffect } from 'react';
import { useAuth } from '../session/auth-context';
import { listenNotificationClicks } from './chat-notification-clicks';
import { navigateInClient } from './client-navigation';
import { focusWindow } from './window-focus';

/** While someone is signed in, a click on a chat notification brings the window to its route. */
export function NotificationClickOwner(): null {
  const { user } = useAuth();
  const signedIn = user !== null;
  useEffect(() => {
    if (!signedIn) return undefined;
    return listenNotificationClicks({
      focusWindow,
      navigate: (path) => {
        navigateInClient(path);
      },
      logError: (message, error) => {
        console.error(message, error);
      },
    });
  }, [signedIn]);
  return null;
}
