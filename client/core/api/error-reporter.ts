/**
 * The seam to an outside error reporter. Nothing is sent anywhere unless a reporter is configured;
 * the product ships without one.
 */
export interface ErrorReport {
  readonly tags: Readonly<Record<string, string>>;
  readonly contexts?: Readonly<Record<string, Readonly<Record<string, unknown>>>>;
  readonly fingerprint?: readonly string[];
}

export type ErrorReporter = (error: unknown, report: ErrorReport) => void;

let reporter: ErrorReporter | null = null;

// Errors already reported, so that the response cache does not report them a second time.
const reported = new WeakSet<object>();

export function configureErrorReporter(next: ErrorReporter | null): void {
  reporter = next;
}

export function isReported(error: unknown): boolean {
  return typeof error === 'object' && error !== null && reported.has(error);
}

/** Reports the error once; later calls for the same error object do nothing. */
export function reportError(error: unknown, report: ErrorReport): void {
  if (typeof error === 'object' && error !== null) {
    if (reported.has(error)) return;
    reported.add(error);
  }
  if (!reporter) return;
  try {
    reporter(error, report);
  } catch {
    // A broken reporter must never break the request that failed.
  }
}
