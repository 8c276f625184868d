/** One environment as the service returns it; the client normalises it on every receipt. */
export type ViewOption = 'BOTH' | 'CARD' | 'DETAIL' | 'NONE';

export interface FieldVisibility {
  readonly key: string;
  readonly label?: string;
  readonly view_option: ViewOption;
}

export interface BreadcrumbEntry {
  readonly id: number;
  readonly name: string;
  readonly type: string;
}

export interface Environment {
  readonly id: number;
  readonly uuid: string;
  readonly name: string;
  readonly photo: string;
  readonly color: string;
  readonly folder_id: number | null;
  readonly breadcrumb: readonly BreadcrumbEntry[];
  readonly permission: 'public' | 'private';
  readonly only_member: number;
  readonly lead?: boolean;
  readonly user_permission?: { readonly role_environment?: unknown; readonly [k: string]: unknown };
  readonly user_preferences?: Record<string, unknown>;
  readonly card_painel_size: 'sidebar' | 'modal' | 'full';
  readonly annex_grid_size: 'P' | 'M' | 'G' | null;
  readonly fields: {
    readonly native_fields: readonly FieldVisibility[];
    readonly custom_fields: readonly FieldVisibility[];
  };
  readonly fields_visibility: readonly {
    readonly field: string;
    readonly view_option: ViewOption;
  }[];
  readonly can_manage?: boolean;
  readonly wp_distribution_type?: string | null;
  readonly wp_selected_users?: readonly number[];
  readonly [field: string]: unknown;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const VIEW_OPTIONS: readonly ViewOption[] = ['BOTH', 'CARD', 'DETAIL', 'NONE'];
const PANEL_SIZES = ['sidebar', 'modal', 'full'] as const;
const GRID_SIZES = ['P', 'M', 'G'] as const;

function asViewOption(value: unknown): ViewOption {
  return VIEW_OPTIONS.find((option) => option === value) ?? 'BOTH';
}

function asFieldList(value: unknown): FieldVisibility[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry): FieldVisibility[] => {
    if (!isRecord(entry) || (typeof entry.key !== 'string' && typeof entry.key !== 'number')) {
      return [];
    }
    return [
      {
        key: String(entry.key),
        ...(typeof entry.label === 'string' ? { label: entry.label } : {}),
        view_option: asViewOption(entry.view_option),
      },
    ];
  });
}

export function asBreadcrumb(value: unknown): BreadcrumbEntry[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry): BreadcrumbEntry[] => {
    if (!isRecord(entry) || !Number.isFinite(Number(entry.id))) return [];
    return [
      {
        id: Number(entry.id),
        name: typeof entry.name === 'string' ? entry.name : '',
        type: typeof entry.type === 'string' ? entry.type : 'FOLDER',
      },
    ];
  });
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The panel size from the record, else the user's preferences, else the user's permission. */
function panelSize(record: Record<string, unknown>): Environment['card_painel_size'] {
  const candidates = [
    record.card_painel_size,
    isRecord(record.user_preferences) ? record.user_preferences.card_painel_size : undefined,
    isRecord(record.user_permission) ? record.user_permission.card_painel_size : undefined,
  ];
  const found = candidates.find((value) => value !== undefined && value !== null && value !== '');
  return PANEL_SIZES.find((size) => size === found) ?? 'sidebar';
}

/**
 * An environment record, or null when its id is not a finite number, its uuid is empty or its
 * name is not a string. A visibility other than "public" or "private" is kept as private: the
 * service refuses such values, so one arriving means something is off, and hiding is safer.
 */
export function asEnvironment(value: unknown): Environment | null {
  if (!isRecord(value)) return null;
  const id = Number(value.id);
  if (value.id === null || value.id === '' || !Number.isFinite(id)) return null;
  if (typeof value.uuid !== 'string' || value.uuid.trim() === '') return null;
  if (typeof value.name !== 'string') return null;
  const fields = isRecord(value.fields) ? value.fields : {};
  const folderId = Number(value.folder_id);
  return {
    ...value,
    id,
    uuid: value.uuid.trim(),
    name: value.name,
    photo: textOf(value.photo),
    color: textOf(value.color),
    folder_id:
      value.folder_id === null || value.folder_id === undefined || !Number.isFinite(folderId)
        ? null
        : folderId,
    breadcrumb: asBreadcrumb(value.breadcrumb),
    permission: value.permission === 'public' ? 'public' : 'private',
    only_member: Number.isFinite(Number(value.only_member)) ? Number(value.only_member) : 0,
    card_painel_size: panelSize(value),
    annex_grid_size: GRID_SIZES.find((size) => size === value.annex_grid_size) ?? null,
    fields: {
      native_fields: asFieldList(fields.native_fields),
      custom_fields: asFieldList(fields.custom_fields),
    },
    fields_visibility: Array.isArray(value.fields_visibility)
      ? value.fields_visibility.flatMap((entry) =>
          isRecord(entry) && typeof entry.field === 'string'
            ? [{ field: entry.field, view_option: asViewOption(entry.view_option) }]
            : [],
        )
      : [],
  };
}

/** The environments of a list, normalised, unusable records dropped. */
export function asEnvironmentList(value: unknown): Environment[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry) => {
    const environment = asEnvironment(entry);
    return environment ? [environment] : [];
  });
}

/** A photo containing "/" is an image address; any other non-empty photo is an emoji. */
export function isImagePhoto(photo: string): boolean {
  return photo.includes('/');
}
