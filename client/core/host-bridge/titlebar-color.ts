export interface Rgb {
  readonly r: number;
  readonly g: number;
  readonly b: number;
}

const NUMBER = String.raw`[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?`;
const CHANNEL = String.raw`(${NUMBER})(%?)`;
const RGB_PATTERN = new RegExp(
  String.raw`^rgba?\(\s*${CHANNEL}\s*[,\s]\s*${CHANNEL}\s*[,\s]\s*${CHANNEL}\s*(?:[,/]\s*${NUMBER}%?\s*)?\)$`,
  'i',
);

function channel(value: string | undefined, percent: string | undefined): number | null {
  const number = Number(value);
  if (!Number.isFinite(number)) return null;
  const scaled = percent === '%' ? (number * 255) / 100 : number;
  return Math.min(255, Math.max(0, Math.round(scaled)));
}

/** Red, green and blue of a resolved colour in rgb()/rgba() notation; null when unparsable. */
export function parseRgbColor(text: string): Rgb | null {
  const match = RGB_PATTERN.exec(text.trim());
  if (!match) return null;
  const r = channel(match[1], match[2]);
  const g = channel(match[3], match[4]);
  const b = channel(match[5], match[6]);
  return r === null || g === null || b === null ? null : { r, g, b };
}

/** The title bar is dark when the root has class `dark` and not `force-light`. */
export function isDarkRoot(classList: Pick<DOMTokenList, 'contains'>): boolean {
  return classList.contains('dark') && !classList.contains('force-light');
}
