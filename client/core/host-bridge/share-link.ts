/**
 * An absolute link to a client path on `base` (the public address in the host, the page's origin
 * in a browser): empty gives the base; a URL on the base stays; a URL elsewhere keeps its path,
 * query and fragment on the base; a path gets the base prepended.
 */
export function shareLink(input: string, base: string): string {
  const root = base.replace(/\/+$/, '');
  const text = input.trim();
  if (text === '') return root;
  if (/^https?:\/\//i.test(text)) {
    let url: URL;
    try {
      url = new URL(text);
    } catch {
      return root;
    }
    if (text === root || text.startsWith(`${root}/`) || text.startsWith(`${root}?`)) return text;
    return `${root}${url.pathname}${url.search}${url.hash}`;
  }
  return `${root}${text.startsWith('/') ? '' : '/'}${text}`;
}
