import type { CreatePipelineBody } from '../sections/section-service';
import { VIEW_IDS } from '../views/view-service';
import type { CreateEnvironmentBody } from './environment-service';
import type { Environment } from './environment-types';

export const DEFAULT_ENVIRONMENT_COLOR = '#3b82f6';
/** Choosing an emoji sets this colour beside it. */
export const EMOJI_ENVIRONMENT_COLOR = '#6366f1';

/** The sections a new environment starts with; their names are translation keys. */
export const STARTING_SECTIONS = [
  { nameKey: 'pending_text', color: '#3b82f6' },
  { nameKey: 'in_progress', color: '#22c55e' },
  { nameKey: 'completed_text', color: '#ef4444' },
] as const;

/** An icon being chosen: a colour, or an emoji with its colour. */
export interface IconDraft {
  readonly color: string;
  readonly emoji: string;
}

export const chooseColor = (color: string): IconDraft => ({ color, emoji: '' });
export const chooseEmoji = (emoji: string): IconDraft => ({
  color: EMOJI_ENVIRONMENT_COLOR,
  emoji,
});

export interface SectionDraft {
  readonly name: string;
  readonly color: string;
}

export interface EnvironmentDraft {
  readonly name: string;
  readonly icon: IconDraft;
  readonly folderId: number | null;
  readonly visibility: 'public' | 'private';
  readonly sections: readonly SectionDraft[];
}

export interface CreationContext {
  readonly userId: number;
  readonly companyId: number;
  /** The company's last environment, trashed by the service once the new one exists. */
  readonly replaceEnvironmentId?: number | undefined;
}

/** The body of POST /environment; a replacement is filed at the root (its dialog has no folder). */
export function environmentBody(
  draft: EnvironmentDraft,
  context: CreationContext,
): CreateEnvironmentBody {
  const replacing = context.replaceEnvironmentId !== undefined;
  return {
    name: draft.name.trim(),
    user_id: context.userId,
    enterprise_id: context.companyId,
    permission: draft.visibility,
    photo: draft.icon.emoji,
    folder_id: replacing ? null : draft.folderId,
    lead: true,
    color: draft.icon.color,
    ...(context.replaceEnvironmentId !== undefined
      ? { old_environment_id: context.replaceEnvironmentId }
      : {}),
  };
}

/** One POST /pipeline per named section, in the dialog's order. */
export function sectionBodies(
  draft: EnvironmentDraft,
  environmentId: number,
  companyId: number,
): CreatePipelineBody[] {
  return draft.sections
    .map((section) => ({ ...section, name: section.name.trim() }))
    .filter((section) => section.name !== '')
    .map((section) => ({
      name: section.name,
      enterprise_id: companyId,
      environment_id: environmentId,
      color: section.color,
      hide: 0,
      photo: '',
    }));
}

/** A section as its creation answers it: its id and where the service filed it. */
export interface CreatedSection {
  readonly id: number;
  readonly sort: number;
}

export interface CreationServices {
  readonly createEnvironment: (body: CreateEnvironmentBody) => Promise<Environment | null>;
  readonly createSection: (body: CreatePipelineBody) => Promise<CreatedSection | null>;
  /** Moves a section to an index of its environment's sections. */
  readonly moveSection: (id: number, index: number, environmentId: number) => Promise<unknown>;
  readonly enableView: (
    environmentId: number,
    allViewId: number,
    userId: number,
  ) => Promise<unknown>;
}

/**
 * The moves that put sections created at once back in the dialog's order: the service files each
 * as it arrives, so the answers may come back in another order. Empty when they did not.
 */
export function orderRepairs(created: readonly CreatedSection[]): { id: number; index: number }[] {
  const filed = [...created].sort((a, b) => a.sort - b.sort);
  if (filed.every((section, index) => section.id === created[index]?.id)) return [];
  return created.map((section, index) => ({ id: section.id, index }));
}

export interface CreationResult {
  readonly environment: Environment;
  /** False when a section or the kanban view could not be added. */
  readonly complete: boolean;
}

/**
 * Creates the environment, then all its sections at once (put back in order when the service
 * filed them in another), then enables the kanban for the creator. Throws when the environment itself is not created; later failures leave it in place
 * and are reported through `complete`.
 */
export async function createEnvironmentWithSections(
  draft: EnvironmentDraft,
  context: CreationContext,
  services: CreationServices,
): Promise<CreationResult> {
  const environment = await services.createEnvironment(environmentBody(draft, context));
  if (!environment) throw new Error('The service answered no environment');
  const sections = await Promise.allSettled(
    sectionBodies(draft, environment.id, context.companyId).map((body) =>
      services.createSection(body),
    ),
  );
  const created = sections.flatMap((result) =>
    result.status === 'fulfilled' && result.value ? [result.value] : [],
  );
  // One move at a time: each renumbers the sections the next one counts on.
  const moves: PromiseSettledResult<unknown>[] = [];
  for (const { id, index } of orderRepairs(created)) {
    moves.push(...(await Promise.allSettled([services.moveSection(id, index, environment.id)])));
  }
  const view = await Promise.allSettled([
    services.enableView(environment.id, VIEW_IDS.kanban, context.userId),
  ]);
  const complete = [...sections, ...moves, ...view].every(
    (result) => result.status === 'fulfilled',
  );
  return { environment, complete };
}
