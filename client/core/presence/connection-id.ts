import { CONNECTION_ID_KEY } from './presence-constants';

/** This tab's connection id: one random UUID kept in session storage for the tab's lifetime. */
export function connectionId(storage: Pick<Storage, 'getItem' | 'setItem'>): string {
  try {
    const stored = storage.getItem(CONNECTION_ID_KEY);
    if (stored) return stored;
  } catch {
    // Storage refused: a fresh id for this page.
  }
  const id = crypto.randomUUID();
  try {
    storage.setItem(CONNECTION_ID_KEY, id);
  } catch {
    // Kept only for this page.
  }
  return id;
}
