import { canManage, hasRole, parseRole, type EnvironmentRole } from '../members/environment-roles';
import { VIEW_IDS, VIEW_ROUTES, type EnabledView } from '../views/view-service';
import type { Environment } from './environment-types';

/**
 * The signed-in user's role in an environment: the explicit one, else "edit" for a company member
 * in a public environment (the service's rule), else "view".
 */
export function environmentRole(environment: Environment): EnvironmentRole {
  const explicit = environment.user_permission?.role_environment;
  if (explicit !== null && explicit !== undefined && explicit !== '') return parseRole(explicit);
  return environment.permission === 'public' ? 'edit' : 'view';
}

/** What the environment frame offers the signed-in user. */
export interface FrameControls {
  /** Icon, sections (create, rename, colour, hide, delete, reorder) and the settings sheet. */
  readonly changeStructure: boolean;
  /** Deleting the environment. */
  readonly delete: boolean;
}

export function frameControls(environment: Environment): FrameControls {
  const role = environmentRole(environment);
  return {
    changeStructure: hasRole(role, 'complete_access'),
    delete: typeof environment.can_manage === 'boolean' ? environment.can_manage : canManage(role),
  };
}

export interface ViewTab {
  readonly viewId: number;
  /** The route segment under /c/{company}/e/{environment}/. */
  readonly route: string;
  readonly labelKey: string;
}

const LABELS: Readonly<Record<number, string>> = {
  [VIEW_IDS.kanban]: 'environment_view_kanban',
  [VIEW_IDS.list]: 'environment_view_list',
  [VIEW_IDS.calendar]: 'environment_view_calendar',
  [VIEW_IDS.charts]: 'environment_view_graphics',
};

/**
 * The view tabs: the kanban always, then the enabled views in their fixed order; the view the
 * address shows stays listed even when it is not enabled, so that the open tab is never missing.
 */
export function viewTabs(enabled: readonly EnabledView[], currentRoute: string): ViewTab[] {
  const ids = new Set<number>([VIEW_IDS.kanban, ...enabled.map((view) => view.all_view_id)]);
  for (const [id, route] of Object.entries(VIEW_ROUTES)) {
    if (route === currentRoute) ids.add(Number(id));
  }
  return [...ids]
    .filter((id) => VIEW_ROUTES[id] !== undefined)
    .sort((a, b) => a - b)
    .map((viewId) => ({
      viewId,
      route: VIEW_ROUTES[viewId] ?? 'k',
      labelKey: LABELS[viewId] ?? 'environment_view_kanban',
    }));
}
