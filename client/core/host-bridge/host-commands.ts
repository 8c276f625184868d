import { callHost } from './host-call';

/**
 * The six host commands with their fixed argument names. Each is guarded: a missing host, a
 * refusal or an unexpected answer yields the neutral value and changes nothing.
 */

export interface TitlebarColor {
  readonly r: number;
  readonly g: number;
  readonly b: number;
  readonly dark: boolean;
}

export async function setTitlebarColor(color: TitlebarColor): Promise<void> {
  await callHost('set_titlebar_color', {
    r: color.r,
    g: color.g,
    b: color.b,
    dark: color.dark,
  });
}

/** Resolves false when the host refused or is absent, so the caller can log the failure. */
export async function setDockBadge(
  label: string | null,
): Promise<{ ok: boolean; error?: unknown }> {
  const result = await callHost('set_dock_badge', { label });
  return result.ok ? { ok: true } : { ok: false, error: result.error };
}

export async function setNavEnabled(back: boolean, forward: boolean): Promise<void> {
  await callHost('set_nav_enabled', { back, forward });
}

/** True only when the host answered true: an application took the link. */
export async function openNativeUrl(url: string): Promise<boolean> {
  const result = await callHost('open_native_url', { url });
  return result.ok && result.value === true;
}

export interface ChatNotification {
  readonly title: string;
  readonly body: string;
  readonly route: string;
  readonly identifier: string;
  readonly threadId: string;
}

/** True only when the host posted the native notification. */
export async function sendChatNotification(notification: ChatNotification): Promise<boolean> {
  const result = await callHost('send_chat_notification', {
    title: notification.title,
    body: notification.body,
    route: notification.route,
    identifier: notification.identifier,
    threadId: notification.threadId,
  });
  return result.ok && result.value === true;
}

/**
 * Seconds since the last input on the machine; negative when the host cannot tell; undefined
 * when the call failed or answered something other than a finite number.
 */
export async function getIdleSeconds(): Promise<number | undefined> {
  const result = await callHost('get_idle_seconds');
  return result.ok && typeof result.value === 'number' && Number.isFinite(result.value)
    ? result.value
    : undefined;
}
