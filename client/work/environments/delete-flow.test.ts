import { describe, expect, it } from 'vitest';
import { asEnvironment, type Environment } from './environment-types';
import { runDelete } from './delete-flow';

const environment = asEnvironment({ id: 12, uuid: 'e12', name: 'Last' }) as Environment;

describe('deleting an environment', () => {
  it.each([
    { answer: 'ok', outcome: 'deleted', steps: ['remove 12', 'deleted 12'] },
    { answer: 403, outcome: 'replace', steps: ['remove 12', 'replace 12'] },
    { answer: 404, outcome: 'failed', steps: ['remove 12', 'failed'] },
    { answer: 500, outcome: 'failed', steps: ['remove 12', 'failed'] },
    { answer: 'network', outcome: 'failed', steps: ['remove 12', 'failed'] },
  ])('answered $answer: $outcome', async ({ answer, outcome, steps }) => {
    const log: string[] = [];
    const result = await runDelete(environment, {
      remove: (id) => {
        log.push(`remove ${String(id)}`);
        if (answer === 'ok') return Promise.resolve({});
        if (answer === 'network') return Promise.reject(new TypeError('Failed to fetch'));
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- service wrappers reject with a plain ServiceError record
        return Promise.reject({ status: answer, message: 'refused' });
      },
      deleted: (gone) => log.push(`deleted ${String(gone.id)}`),
      replace: (last) => log.push(`replace ${String(last.id)}`),
      failed: () => log.push('failed'),
    });
    expect(result).toBe(outcome);
    expect(log).toEqual(steps);
  });
});
