import { asEnvironment, type Environment } from '../environments/environment-types';
import type { Folder } from '../folders/folder-types';

/** Small records for the sidebar's tests. */
export function environment(id: number, name = `E${String(id)}`): Environment {
  const record = asEnvironment({
    id,
    uuid: `uuid-${String(id)}`,
    name,
    permission: 'public',
    user_permission: { role_environment: 'owner' },
    can_manage: true,
  });
  if (!record) throw new Error('unusable test environment');
  return record;
}

export function folder(
  id: number,
  environments: readonly Environment[] = [],
  children: readonly Folder[] = [],
  name = `F${String(id)}`,
): Folder {
  return { id, name, emoji: '', color: '', parent_id: null, children, environments };
}
