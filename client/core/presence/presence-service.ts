import type { ApiClient } from '../api/api-client';
import { TOKEN_KEY } from '../api/api-client';
import type { HeartbeatState } from './away-state';

export type Platform = 'desktop' | 'web';

/** The user's status as the service holds it after a heartbeat. */
export interface ReportedStatus {
  readonly status: string;
  readonly away_type: string | null;
}

/** The status a heartbeat's answer carries, or null when it carries none. */
export function reportedStatusOf(answer: unknown): ReportedStatus | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { status, away_type } = answer as Record<string, unknown>;
  if (typeof status !== 'string' || status === '') return null;
  return { status, away_type: typeof away_type === 'string' ? away_type : null };
}

/** The presence calls; all but the status call ignore failures. */
export interface PresenceService {
  postActivity(platform: Platform, active: boolean): void;
  /** Resolves with the status the answer reports; null when it failed or reported none. */
  postHeartbeat(
    connectionId: string,
    device: Platform,
    state: HeartbeatState,
  ): Promise<ReportedStatus | null>;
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
    postHeartbeat: (connection_id, device, state) =>
      api.post('/presence/heartbeat', { connection_id, device, state }).then(
        (response) => reportedStatusOf(response.data),
        () => null,
      ),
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
