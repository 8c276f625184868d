import { toast } from 'sonner';
import { i18n } from '../localisation/i18n';
import { buildSettings } from '../config/build-settings';
import { currentSocketId } from '../realtime/socket-id';
import { ApiClient } from './api-client';

/**
 * The main API client of the page, shared by every domain's service wrapper. The session owner
 * installs its sign-out as the logout handler as soon as it mounts.
 */
export const apiClient = new ApiClient({
  baseURL: buildSettings.apiBaseUrl,
  environment: {
    localStorage: window.localStorage,
    sessionStorage: window.sessionStorage,
    currentPath: () => window.location.pathname,
    socketId: currentSocketId,
    notifyExpiredSession: (message) => {
      toast.error(i18n.t('session_expired', { defaultValue: message }));
    },
  },
});
