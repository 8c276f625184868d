/**
 * Addresses of desktop applications for links to their services' web pages. Each mapper answers
 * the application's address, or null when it cannot take that link (it then opens as it is).
 */

import { parseHttpUrl } from '../config/http-url';

const GITHUB_RESERVED = new Set([
  'settings',
  'marketplace',
  'orgs',
  'organizations',
  'notifications',
  'explore',
  'topics',
  'sponsors',
  'new',
  'login',
  'join',
  'pricing',
  'features',
  'about',
  'dashboard',
  'search',
  'apps',
  'codespaces',
  'pulls',
  'issues',
  'stars',
  'watching',
  'account',
  'enterprise',
  'collections',
  'events',
  'trending',
]);

type Mapper = (url: URL, segments: readonly string[]) => string | null;

function hasPath(segments: readonly string[]): boolean {
  return segments.length > 0;
}

function tail(url: URL): string {
  return `${url.pathname}${url.search}${url.hash}`;
}

const spotify: Mapper = (_url, segments) =>
  hasPath(segments) ? `spotify:${segments.join(':')}` : null;

const figma: Mapper = (url, segments) =>
  hasPath(segments) ? `figma://${tail(url).slice(1)}` : null;

const notion: Mapper = (url) => `notion://www.notion.so${tail(url)}`;

const slack: Mapper = (url, segments) => {
  // app.slack.com/client/TEAM/CHANNEL
  if (segments[0] === 'client' && segments[1]) {
    const team = encodeURIComponent(segments[1]);
    return segments[2]
      ? `slack://channel?team=${team}&id=${encodeURIComponent(segments[2])}`
      : `slack://open?team=${team}`;
  }
  return url.hostname.endsWith('slack.com') && segments.length === 0 ? 'slack://open' : null;
};

const discord: Mapper = (_url, segments) =>
  segments[0] === 'channels' && segments.length >= 3
    ? `discord://-/${segments.map(encodeURIComponent).join('/')}`
    : null;

const telegram: Mapper = (_url, segments) => {
  const name = segments[0];
  return name && /^[A-Za-z0-9_]+$/.test(name)
    ? `tg://resolve?domain=${encodeURIComponent(name)}`
    : null;
};

const zoom: Mapper = (url, segments) => {
  const id = segments[0] === 'j' || segments[0] === 'my' ? segments[1] : undefined;
  if (!id || !/^\d+$/.test(id)) return null;
  const pwd = url.searchParams.get('pwd');
  return `zoommtg://zoom.us/join?action=join&confno=${id}${pwd ? `&pwd=${encodeURIComponent(pwd)}` : ''}`;
};

const teams: Mapper = (url) => `msteams:${tail(url)}`;

const appleMaps: Mapper = (url) => `maps://${url.search}`;

const appleMusic: Mapper = (url) => `music://music.apple.com${tail(url)}`;

function whatsappPhone(raw: string | null | undefined): string | null {
  const phone = (raw ?? '').replace(/^\+/, '');
  return /^\d{6,15}$/.test(phone) ? phone : null;
}

function whatsappSend(phone: string | null, text: string | null): string | null {
  if (!phone) return null;
  return `whatsapp://send?phone=${phone}${text ? `&text=${encodeURIComponent(text)}` : ''}`;
}

const whatsappShort: Mapper = (url, segments) =>
  segments.length === 1
    ? whatsappSend(whatsappPhone(segments[0]), url.searchParams.get('text'))
    : null;

const whatsappSendPage: Mapper = (url, segments) =>
  segments.length === 1 && segments[0] === 'send'
    ? whatsappSend(whatsappPhone(url.searchParams.get('phone')), url.searchParams.get('text'))
    : null;

const signal: Mapper = (url) => (url.hash.length > 1 ? `sgnl://${url.hostname}/${url.hash}` : null);

const github: Mapper = (_url, segments) => {
  const [owner, repository] = segments;
  if (!owner || !repository || GITHUB_RESERVED.has(owner.toLowerCase())) return null;
  const name = repository.replace(/\.git$/i, '');
  if (!/^[A-Za-z0-9-]+$/.test(owner) || !/^[A-Za-z0-9._-]+$/.test(name)) return null;
  return `x-github-client://openRepo/https://github.com/${owner}/${name}`;
};

const withPath =
  (scheme: string): Mapper =>
  (url, segments) =>
    hasPath(segments) ? `${scheme}://${url.hostname}${tail(url)}` : null;

/** Host names (lower case, no "www.") and their mappers. */
const MAPPERS: ReadonlyMap<string, Mapper> = new Map<string, Mapper>([
  ['open.spotify.com', spotify],
  ['figma.com', figma],
  ['notion.so', notion],
  ['app.slack.com', slack],
  ['discord.com', discord],
  ['discordapp.com', discord],
  ['t.me', telegram],
  ['telegram.me', telegram],
  ['zoom.us', zoom],
  ['teams.microsoft.com', teams],
  ['teams.live.com', teams],
  ['maps.apple.com', appleMaps],
  ['music.apple.com', appleMusic],
  ['wa.me', whatsappShort],
  ['api.whatsapp.com', whatsappSendPage],
  ['whatsapp.com', whatsappSendPage],
  ['signal.me', signal],
  ['signal.group', signal],
  ['github.com', github],
  ['app.asana.com', withPath('asana')],
  ['app.clickup.com', withPath('clickup')],
]);

function mapperFor(host: string): Mapper | undefined {
  const exact = MAPPERS.get(host);
  if (exact) return exact;
  // Zoom serves meetings from per-region hosts ("us02web.zoom.us").
  if (host.endsWith('.zoom.us')) return zoom;
  if (host.endsWith('.slack.com')) return slack;
  return undefined;
}

/** The desktop application's address for a web link, or null when no application can take it. */
export function nativeAppUrl(href: string): string | null {
  const url = parseHttpUrl(href);
  if (!url) return null;
  const host = url.hostname.toLowerCase().replace(/^www\./, '');
  const mapper = mapperFor(host);
  if (!mapper) return null;
  const segments = url.pathname
    .split('/')
    .filter((segment) => segment !== '')
    .map((segment) => {
      try {
        return decodeURIComponent(segment);
      } catch {
        return segment;
      }
    });
  return mapper(url, segments);
}
