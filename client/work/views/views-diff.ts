import { VIEW_IDS, type EnabledView } from './view-service';

/** The views a settings screen can switch; the kanban is always on. */
export const OPTIONAL_VIEWS = [
  { allViewId: VIEW_IDS.list, label: 'Lista' },
  { allViewId: VIEW_IDS.calendar, label: 'Calendário' },
  { allViewId: VIEW_IDS.charts, label: 'Gráficos' },
] as const;

export interface ViewsChange {
  /** `all_view_id`s to enable. */
  readonly enable: readonly number[];
  /** Entry ids to delete. */
  readonly disable: readonly number[];
}

/** The ticked optional views of the stored entries. */
export function tickedViews(enabled: readonly EnabledView[]): Set<number> {
  const optional = new Set<number>(OPTIONAL_VIEWS.map((view) => view.allViewId));
  return new Set(enabled.map((view) => view.all_view_id).filter((id) => optional.has(id)));
}

/**
 * The requests that bring the stored entries to the ticked set: each newly ticked view is
 * enabled, each entry of an unticked optional view deleted (duplicates too). The kanban is
 * never touched.
 */
export function viewsChange(
  enabled: readonly EnabledView[],
  ticked: ReadonlySet<number>,
): ViewsChange {
  const optional = new Set<number>(OPTIONAL_VIEWS.map((view) => view.allViewId));
  const stored = tickedViews(enabled);
  return {
    enable: OPTIONAL_VIEWS.map((view) => view.allViewId).filter(
      (id) => ticked.has(id) && !stored.has(id),
    ),
    disable: enabled
      .filter((view) => optional.has(view.all_view_id) && !ticked.has(view.all_view_id))
      .map((view) => view.id),
  };
}

export function isNoChange(change: ViewsChange): boolean {
  return change.enable.length === 0 && change.disable.length === 0;
}
