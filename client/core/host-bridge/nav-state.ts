export interface NavEnabled {
  readonly back: boolean;
  readonly forward: boolean;
}

/** The title-bar history buttons from the router's history index and the history length. */
export function navEnabled(index: number, length: number): NavEnabled {
  return { back: index > 0, forward: index < length - 1 };
}
