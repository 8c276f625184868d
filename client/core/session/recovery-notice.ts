/** The days left in a deletion message: its first number, or null. */
export function daysLeftFrom(message: unknown): number | null {
  if (typeof message !== 'string') return null;
  const match = /\d+/.exec(message);
  return match ? Number(match[0]) : null;
}

function pad(value: number): string {
  return String(value).padStart(2, '0');
}

/** "day/month/year às hour:minute" in 24-hour time, local; empty when unreadable. */
export function formatDeletionDate(value: unknown): string {
  if (typeof value !== 'string' && typeof value !== 'number') return '';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return '';
  return `${pad(date.getDate())}/${pad(date.getMonth() + 1)}/${String(date.getFullYear())} às ${pad(date.getHours())}:${pad(date.getMinutes())}`;
}
