import { buildSettings } from '../config/build-settings';
import { parseHttpUrl } from '../config/http-url';

/** The build setting when it is an absolute http(s) address, else the web client's own `/download`. */
export function resolveDesktopDownloadUrl(
  setting: string | undefined,
  publicWebUrl: string,
): string {
  const value = setting?.trim();
  const url = value ? parseHttpUrl(value) : null;
  return url ? url.href : `${publicWebUrl}/download`;
}

export const desktopDownloadUrl = resolveDesktopDownloadUrl(
  import.meta.env.VITE_DESKTOP_DOWNLOAD_URL,
  buildSettings.publicWebUrl,
);
