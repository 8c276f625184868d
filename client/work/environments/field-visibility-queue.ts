import type { ViewOption } from './environment-types';

/** The wait after the last change of one field before its visibility is sent. */
export const FIELD_VISIBILITY_DEBOUNCE_MS = 300;

export interface FieldVisibilityQueueDeps {
  readonly send: (environmentId: number, key: string, option: ViewOption) => Promise<unknown>;
  /** Gives the field back the value it had before the refused change (undefined: no entry). */
  readonly restore: (environmentId: number, key: string, before: ViewOption | undefined) => void;
  readonly refused: (error: unknown) => void;
  readonly delayMs?: number;
}

interface Pending {
  readonly environmentId: number;
  readonly key: string;
  /** What the service holds as far as this page knows: the value to give back on failure. */
  before: ViewOption | undefined;
  latest: ViewOption;
  /** Counts the changes, so that an answer knows whether a newer change followed it. */
  generation: number;
  timer: ReturnType<typeof setTimeout> | null;
}

/**
 * Field visibility changes, debounced per field: each change of a field restarts that field's
 * wait, other fields wait on their own. Only the latest value of a burst is sent; a refusal puts
 * back the value from before the burst unless a newer change of the field is already under way.
 */
export class FieldVisibilityQueue {
  private readonly entries = new Map<string, Pending>();

  constructor(private readonly deps: FieldVisibilityQueueDeps) {}

  /** `before` is the field's value before this change; it counts only for a burst's first. */
  change(environmentId: number, key: string, before: ViewOption | undefined, option: ViewOption) {
    const id = `${String(environmentId)}:${key}`;
    const entry = this.entries.get(id) ?? {
      environmentId,
      key,
      before,
      latest: option,
      generation: 0,
      timer: null,
    };
    this.entries.set(id, entry);
    entry.latest = option;
    entry.generation += 1;
    if (entry.timer !== null) clearTimeout(entry.timer);
    entry.timer = setTimeout(() => {
      this.send(id, entry);
    }, this.deps.delayMs ?? FIELD_VISIBILITY_DEBOUNCE_MS);
  }

  /** True while a change of the environment waits or is being sent. */
  hasPending(environmentId: number): boolean {
    return [...this.entries.values()].some((entry) => entry.environmentId === environmentId);
  }

  /** Sends every waiting change now (the screen is going away). */
  flush(): void {
    for (const [id, entry] of this.entries) {
      if (entry.timer !== null) {
        clearTimeout(entry.timer);
        this.send(id, entry);
      }
    }
  }

  private send(id: string, entry: Pending): void {
    entry.timer = null;
    const generation = entry.generation;
    const option = entry.latest;
    const settled = () => generation === entry.generation;
    this.deps.send(entry.environmentId, entry.key, option).then(
      () => {
        if (settled()) this.entries.delete(id);
        else entry.before = option;
      },
      (error: unknown) => {
        if (settled()) {
          this.entries.delete(id);
          this.deps.restore(entry.environmentId, entry.key, entry.before);
        }
        this.deps.refused(error);
      },
    );
  }
}
