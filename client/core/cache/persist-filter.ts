import type { Query, QueryKey } from '@tanstack/react-query';

/**
 * Words that keep an entry out of the stored image: conversations, notes and board contents always
 * come fresh from the service.
 */
export const EXCLUDED_KEY_WORDS: readonly string[] = [
  'chat',
  'message',
  'notification',
  'note',
  'carddata',
  'checklist',
  'subtask',
  'comment',
  'attachment',
  'pipeline-cards',
  'pipelines-cards',
  'environment-board',
];

/** True when the key, as lower-cased JSON text, holds none of the excluded words. */
export function isPersistableKey(queryKey: QueryKey): boolean {
  let text: string;
  try {
    text = JSON.stringify(queryKey).toLowerCase();
  } catch {
    return false;
  }
  return !EXCLUDED_KEY_WORDS.some((word) => text.includes(word));
}

/** Only successful entries of persistable keys are written. */
export function shouldPersistQuery(query: Pick<Query, 'queryKey' | 'state'>): boolean {
  return query.state.status === 'success' && isPersistableKey(query.queryKey);
}
