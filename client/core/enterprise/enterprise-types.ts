/** A company as the company endpoints return it; the client keeps the record whole. */
export interface Company {
  readonly id: number;
  readonly uuid: string;
  readonly name?: string;
  readonly photo?: string | null;
  readonly profile_photo_path?: string | null;
  readonly color?: string | null;
  readonly color_icon_enterprise?: { readonly letter?: string; readonly color?: string } | null;
  readonly default?: boolean;
  /** The user's role in the company, when the answer carries it. */
  readonly role?: unknown;
  readonly [field: string]: unknown;
}

/** One entry of the user's company list (`enterprise_pivot`). */
export interface CompanyListEntry {
  readonly enterprise: Company;
  readonly enterprise_id: number;
  readonly [field: string]: unknown;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A company record with a numeric id and a uuid, or null. */
export function asCompany(value: unknown): Company | null {
  if (!isRecord(value)) return null;
  const id = Number(value.id);
  if (value.id === null || value.id === undefined || value.id === '' || !Number.isFinite(id)) {
    return null;
  }
  if (typeof value.uuid !== 'string' || value.uuid.trim() === '') return null;
  return { ...value, id, uuid: value.uuid.trim() };
}

/** The logo URL of a company: the first present of `photo` and `profile_photo_path`. */
export function companyLogo(company: Company): string | null {
  const photo = company.photo ?? company.profile_photo_path;
  return typeof photo === 'string' && photo !== '' ? photo : null;
}

/** The letter and colour drawn when a company has no logo. */
export function companyMonogram(company: Company): { letter: string; color: string } {
  const icon = company.color_icon_enterprise;
  const letter =
    (icon?.letter && icon.letter.trim()) || (company.name ?? '?').trim().charAt(0) || '?';
  const color = icon?.color ?? (typeof company.color === 'string' ? company.color : '#5A1880');
  return { letter: letter.toUpperCase(), color };
}

export function companyName(company: Company | null | undefined): string {
  return typeof company?.name === 'string' ? company.name : '';
}
