import { buildSettings } from '../config/build-settings';

/** The build setting when it is an absolute http(s) address, else the web client's own `/download`. */
export function resolveDesktopDownloadUrl(
  setting: string | undefined,
  publicWebUrl: string,
): string {
  const value = setting?.trim();
  if (value) {
    try {
      const url = new URL(value);
      if (url.protocol === 'http:' || url.protocol === 'https:') return url.href;
    } catch {
      // Not an address: the default below.
    }
  }
  return `${publicWebUrl}/download`;
}

export const desktopDownloadUrl = resolveDesktopDownloadUrl(
  import.meta.env.VITE_DESKTOP_DOWNLOAD_URL,
  buildSettings.publicWebUrl,
);
