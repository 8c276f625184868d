import type { ApiClient } from '../api/api-client';
import { TOKEN_KEY } from '../api/api-client';
import type { HeartbeatState } from './away-state';

export type Platform = 'desktop' | 'web';

/** The presence calls; all but the status call ignore failures. */
export interface PresenceService {
  postActivity(platform: Platform, active: boolean): void;
  postHeartbeat(connectionId: string, device: Platform, state: HeartbeatState): void;
  postStatus(status: 'online' | 'absent', isAuto: boolean): Promise<void>;
  sendDisconnect(connectionId: string): void;
}

const ignore = () => undefined;

function readToken(storage: Pick<Storage, 'getItem'>): string | null {
  try {
    return storage.getItem(TOKEN_KEY);
  } catch {
    return null;
  }
}

export function createPresenceService(
  api: Pick<ApiClient, 'post'>,
  apiBaseUrl: string,
  storage: Pick<Storage, 'getItem'>,
): PresenceService {
  return {
    postActivity: (platform, active) => {
      api.post('/user/activity', { platform, active }).then(ignore, ignore);
    },
    postHeartbeat: (connection_id, device, state) => {
      api.post('/presence/heartbeat', { connection_id, device, state }).then(ignore, ignore);
    },
    postStatus: async (status, is_auto) => {
      await api.post('/users/status', { status, is_auto });
    },
    // The page is going away: a keep-alive request outlives it, which the API client cannot do.
    sendDisconnect: (connection_id) => {
      const headers: Record<string, string> = {
        'Content-Type': 'application/json',
        Accept: 'application/json',
      };
      const token = readToken(storage);
      if (token) headers.Authorization = `Bearer ${token}`;
      try {
        fetch(`${apiBaseUrl}/presence/disconnect`, {
          method: 'POST',
          keepalive: true,
          credentials: 'include',
          headers,
          body: JSON.stringify({ connection_id }),
        }).then(ignore, ignore);
      } catch {
        // Unloading: nothing more to do.
      }
    },
  };
}
