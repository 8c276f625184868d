import { describe, expect, it } from 'vitest';
import { nativeAppUrl } from './native-app-url';

describe('nativeAppUrl', () => {
  it.each<[string, string, string | null]>([
    ['Spotify', 'https://open.spotify.com/track/4uLU6h', 'spotify:track:4uLU6h'],
    ['Spotify without path', 'https://open.spotify.com/', null],
    [
      'Figma',
      'https://www.figma.com/file/AbC/Design?node-id=1',
      'figma://file/AbC/Design?node-id=1',
    ],
    ['Notion', 'https://www.notion.so/team/Page-123', 'notion://www.notion.so/team/Page-123'],
    ['Slack channel', 'https://app.slack.com/client/T01/C02', 'slack://channel?team=T01&id=C02'],
    ['Slack archive link', 'https://acme.slack.com/archives/C02', null],
    ['Discord channel', 'https://discord.com/channels/1/2', 'discord://-/channels/1/2'],
    ['Discord invite', 'https://discord.com/invite/abc', null],
    ['Telegram', 'https://t.me/tovu_team', 'tg://resolve?domain=tovu_team'],
    [
      'Zoom meeting with password',
      'https://us02web.zoom.us/j/123456789?pwd=a%20b',
      'zoommtg://zoom.us/join?action=join&confno=123456789&pwd=a%20b',
    ],
    ['Zoom non-numeric meeting id', 'https://zoom.us/j/abc', null],
    ['Zoom other page', 'https://zoom.us/pricing', null],
    [
      'Microsoft Teams',
      'https://teams.microsoft.com/l/meetup-join/19%3a1?context=x',
      'msteams:/l/meetup-join/19%3a1?context=x',
    ],
    ['Apple Maps', 'https://maps.apple.com/?q=Lisboa', 'maps://?q=Lisboa'],
    ['Apple Music', 'https://music.apple.com/br/album/x/1', 'music://music.apple.com/br/album/x/1'],
    [
      'WhatsApp short link with text',
      'https://wa.me/5511999998888?text=ol%C3%A1 mundo',
      'whatsapp://send?phone=5511999998888&text=ol%C3%A1%20mundo',
    ],
    [
      'WhatsApp send page',
      'https://api.whatsapp.com/send?phone=%2B351912345678',
      'whatsapp://send?phone=351912345678',
    ],
    ['WhatsApp phone too short', 'https://wa.me/12345', null],
    ['WhatsApp phone too long', 'https://wa.me/1234567890123456', null],
    ['WhatsApp phone with letters', 'https://wa.me/55119abc', null],
    ['Signal with fragment', 'https://signal.me/#p/+5511999', 'sgnl://signal.me/#p/+5511999'],
    ['Signal without fragment', 'https://signal.me/', null],
    [
      'GitHub repository',
      'https://github.com/acme/widgets/pulls',
      'x-github-client://openRepo/https://github.com/acme/widgets',
    ],
    [
      'GitHub repository with .git',
      'https://github.com/acme/widgets.git',
      'x-github-client://openRepo/https://github.com/acme/widgets',
    ],
    ['GitHub settings', 'https://github.com/settings/profile', null],
    ['GitHub orgs', 'https://github.com/orgs/acme', null],
    ['GitHub profile only', 'https://github.com/acme', null],
    ['Asana task', 'https://app.asana.com/0/1/2', 'asana://app.asana.com/0/1/2'],
    ['Asana without path', 'https://app.asana.com/', null],
    ['ClickUp task', 'https://app.clickup.com/t/86abc', 'clickup://app.clickup.com/t/86abc'],
    ['unknown service', 'https://example.com/a', null],
    ['not http', 'ftp://github.com/acme/widgets', null],
    ['not a URL', 'github.com/acme/widgets', null],
  ])('%s', (_name, href, expected) => {
    expect(nativeAppUrl(href)).toBe(expected);
  });
});
