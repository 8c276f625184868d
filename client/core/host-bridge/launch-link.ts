/**
 * The link the host opened the application with, until someone uses it. The desktop bridge
 * stores it when the host delivers one; the home chooser takes it once.
 */
let pending: string | null = null;

export function setLaunchLink(path: string | null): void {
  pending = path;
}

/** The unused launch link, which is then gone. */
export function takeLaunchLink(): string | null {
  const link = pending;
  pending = null;
  return link;
}
