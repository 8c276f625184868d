import type { Folder, SidebarAnswer } from '../folders/folder-types';
import { isRecord, type Environment } from './environment-types';

/** The fields an edit changes ahead of the answer. */
export type EnvironmentPatch = Partial<
  Pick<Environment, 'name' | 'photo' | 'color' | 'folder_id' | 'permission'>
>;

const patched = (environment: Environment, patch: EnvironmentPatch): Environment => ({
  ...environment,
  ...patch,
});

function patchInFolders(
  folders: readonly Folder[],
  id: number,
  patch: EnvironmentPatch,
  moved: Environment | null,
): Folder[] {
  return folders.map((folder) => {
    const kept = folder.environments
      .filter((environment) => moved === null || environment.id !== id)
      .map((environment) => (environment.id === id ? patched(environment, patch) : environment));
    const environments = moved !== null && folder.id === moved.folder_id ? [...kept, moved] : kept;
    return { ...folder, environments, children: patchInFolders(folder.children, id, patch, moved) };
  });
}

function findIn(answer: SidebarAnswer, id: number): Environment | undefined {
  const inFolders = (folders: readonly Folder[]): Environment | undefined => {
    for (const folder of folders) {
      const found =
        folder.environments.find((environment) => environment.id === id) ??
        inFolders(folder.children);
      if (found) return found;
    }
    return undefined;
  };
  return (
    answer.environments.find((environment) => environment.id === id) ?? inFolders(answer.folders)
  );
}

/**
 * The sidebar with one environment changed wherever it is listed. A new `folder_id` files it at
 * the end of that folder (or of the root), as the service does until the layout map says more.
 */
export function patchSidebarEnvironment(
  answer: SidebarAnswer,
  id: number,
  patch: EnvironmentPatch,
): SidebarAnswer {
  const current = findIn(answer, id);
  if (!current) return answer;
  const moves = patch.folder_id !== undefined && patch.folder_id !== current.folder_id;
  const moved = moves ? patched(current, patch) : null;
  const rootKept = answer.environments
    .filter((environment) => moved === null || environment.id !== id)
    .map((environment) => (environment.id === id ? patched(environment, patch) : environment));
  return {
    ...answer,
    folders: patchInFolders(answer.folders, id, patch, moved),
    environments: moved !== null && moved.folder_id === null ? [...rootKept, moved] : rootKept,
    favorite_environments: answer.favorite_environments.map((environment) =>
      environment.id === id ? patched(environment, patch) : environment,
    ),
  };
}

/**
 * An environment list cache (a bare list or one under `environments`) with one environment
 * changed; anything else is returned as it is.
 */
export function patchEnvironmentList(
  cached: unknown,
  id: number,
  patch: EnvironmentPatch,
): unknown {
  const patchList = (list: readonly unknown[]) =>
    list.map((entry) =>
      isRecord(entry) && Number(entry.id) === id ? { ...entry, ...patch } : entry,
    );
  if (Array.isArray(cached)) return patchList(cached);
  if (isRecord(cached) && Array.isArray(cached.environments)) {
    return { ...cached, environments: patchList(cached.environments) };
  }
  return cached;
}
