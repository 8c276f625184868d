export const ACTIVITY_PING_INTERVAL_MS = 240_000;
export const HEARTBEAT_INTERVAL_MS = 30_000;
export const IDLE_THRESHOLD_MS = 1_800_000;
export const DESKTOP_IDLE_POLL_MS = 30_000;
export const INPUT_THROTTLE_MS = 5_000;
export const IDLE_CHANNEL_NAME = 'tovu-user-idle';
export const CONNECTION_ID_KEY = 'tovu-connection-id';
export const WATCHED_INPUT_EVENTS = [
  'mousemove',
  'keydown',
  'mousedown',
  'pointerdown',
  'touchstart',
] as const;
