import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

/** One mail the service wrote to its outbox folder (one RFC 5322 file per mail). */
export interface Mail {
  readonly file: string;
  readonly to: string;
  readonly subject: string;
  readonly text: string;
}

function outboxDir(): string {
  const dataDir = process.env.TOVU_E2E_DATA_DIR;
  if (!dataDir) throw new Error('TOVU_E2E_DATA_DIR is not set: run through the global setup');
  return path.join(dataDir, 'outbox');
}

/** Decodes RFC 2047 encoded words (base64 or Q) in a header value. */
function decodeHeader(value: string): string {
  return value.replace(
    /=\?([^?]+)\?([BbQq])\?([^?]*)\?=/g,
    (_whole, _charset: string, encoding: string, text: string) =>
      encoding.toUpperCase() === 'B'
        ? Buffer.from(text, 'base64').toString('utf8')
        : Buffer.from(
            text
              .replace(/_/g, ' ')
              .replace(/=([0-9A-F]{2})/gi, (_m, hex: string) =>
                String.fromCharCode(parseInt(hex, 16)),
              ),
            'latin1',
          ).toString('utf8'),
  );
}

function decodeBody(body: string, encoding: string): string {
  switch (encoding.toLowerCase()) {
    case 'base64':
      return Buffer.from(body.replace(/\s+/g, ''), 'base64').toString('utf8');
    case 'quoted-printable':
      return Buffer.from(
        body
          .replace(/=\r?\n/g, '')
          .replace(/=([0-9A-F]{2})/gi, (_m, hex: string) => String.fromCharCode(parseInt(hex, 16))),
        'latin1',
      ).toString('utf8');
    default:
      return body;
  }
}

export function parseMail(file: string, raw: string): Mail {
  const split = raw.search(/\r?\n\r?\n/);
  const head = split < 0 ? raw : raw.slice(0, split);
  const body = split < 0 ? '' : raw.slice(split).replace(/^\r?\n\r?\n/, '');
  const headers = new Map<string, string>();
  // Unfold continuation lines, then read "Name: value".
  for (const line of head.replace(/\r?\n[ \t]+/g, ' ').split(/\r?\n/)) {
    const colon = line.indexOf(':');
    if (colon > 0)
      headers.set(line.slice(0, colon).trim().toLowerCase(), line.slice(colon + 1).trim());
  }
  return {
    file,
    to: headers.get('to') ?? '',
    subject: decodeHeader(headers.get('subject') ?? ''),
    text: decodeBody(body, headers.get('content-transfer-encoding') ?? '8bit').replace(
      /\r\n/g,
      '\n',
    ),
  };
}

function mailFiles(): string[] {
  try {
    return readdirSync(outboxDir())
      .filter((name) => name.endsWith('.eml'))
      .sort();
  } catch {
    return [];
  }
}

/**
 * The newest mail to `address` written after the files in `seen`. The ceiling is generous: on a
 * busy machine the password hashing before a mail alone can take seconds.
 */
export async function nextMailTo(address: string, seen: ReadonlySet<string>): Promise<Mail> {
  const deadline = Date.now() + 60_000;
  for (;;) {
    const fresh = mailFiles()
      .filter((name) => !seen.has(name))
      .map((name) => parseMail(name, readFileSync(path.join(outboxDir(), name), 'utf8')))
      .filter((mail) => mail.to.toLowerCase().includes(address.toLowerCase()));
    const newest = fresh.at(-1);
    if (newest) return newest;
    if (Date.now() > deadline) throw new Error(`no new mail to ${address} in the outbox`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** The mail files present now, so that the next call can wait for a newer one. */
export function outboxSnapshot(): Set<string> {
  return new Set(mailFiles());
}

/** The six-character code a mail carries ("...: 123456" on its own line). */
export function codeIn(mail: Mail): string {
  const match = /:\s*([A-Z0-9]{6})\s*$/m.exec(mail.text);
  if (!match?.[1]) throw new Error(`no code in mail "${mail.subject}"`);
  return match[1];
}

/** The first link a mail carries. */
export function linkIn(mail: Mail): URL {
  const match = /https?:\/\/\S+/.exec(mail.text);
  if (!match) throw new Error(`no link in mail "${mail.subject}"`);
  return new URL(match[0]);
}
