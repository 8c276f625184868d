/**
 * A path inside the client, or null: it must begin with exactly one slash (not "//" nor "/\"),
 * after removing tabs and line breaks and trimming. Anything else could leave the application.
 */
export function safeClientPath(raw: string | null | undefined): string | null {
  if (typeof raw !== 'string') return null;
  const path = raw.replace(/[\t\n\r]/g, '').trim();
  if (!path.startsWith('/')) return null;
  const second = path.charAt(1);
  if (second === '/' || second === '\\') return null;
  return path;
}

/** A deep link (`tovu://app/c/1?x=y`) as a client path (`/c/1?x=y`), or null when invalid. */
export function deepLinkPath(url: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  // Custom schemes leave the path opaque in some engines; take it from the text after the host.
  const afterScheme = url.slice(parsed.protocol.length);
  let rest = afterScheme.startsWith('//') ? afterScheme.slice(2) : afterScheme;
  const hashAt = rest.indexOf('#');
  if (hashAt >= 0) rest = rest.slice(0, hashAt);
  const slashAt = rest.search(/[/?]/);
  const pathAndQuery = slashAt >= 0 ? rest.slice(slashAt) : '/';
  return safeClientPath(pathAndQuery.startsWith('?') ? `/${pathAndQuery}` : pathAndQuery);
}
