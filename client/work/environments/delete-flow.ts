import { toServiceError } from '../../core/api/service-error';
import type { Environment } from './environment-types';

export type DeleteOutcome = 'deleted' | 'replace' | 'failed';

export interface DeleteSteps {
  readonly remove: (id: number) => Promise<unknown>;
  /** Notice, selection dropped when it was this one, caches refreshed. */
  readonly deleted: (environment: Environment) => void;
  /** The company's last environment: the creation dialog replaces it. */
  readonly replace: (environment: Environment) => void;
  readonly failed: () => void;
}

/**
 * Deletes a confirmed environment. The service refuses the company's last environment with 403,
 * which opens the creation in replacement mode; any other failure is only reported.
 */
export async function runDelete(
  environment: Environment,
  steps: DeleteSteps,
): Promise<DeleteOutcome> {
  try {
    await steps.remove(environment.id);
  } catch (failure) {
    if (toServiceError(failure).status === 403) {
      steps.replace(environment);
      return 'replace';
    }
    steps.failed();
    return 'failed';
  }
  steps.deleted(environment);
  return 'deleted';
}
