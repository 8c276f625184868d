import { describe, expect, it, vi } from 'vitest';
import type { ServiceError } from '../api/service-error';
import type { Company } from './enterprise-types';
import { resolveRouteCompany, type RouteCompanyDeps } from './route-company';

const ROUTE = '11111111-1111-4111-8111-111111111111';
const LAST = '22222222-2222-4222-8222-222222222222';
const STORED = '33333333-3333-4333-8333-333333333333';

const route: Company = { id: 1, uuid: ROUTE, name: 'Rota' };
const last: Company = { id: 2, uuid: LAST, name: 'Última' };
const stored: Company = { id: 3, uuid: STORED, name: 'Guardada' };

function failure(status: number): Promise<never> {
  const error: ServiceError = { status, message: 'failed' };
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the wrappers' contract
  return Promise.reject(error);
}

function deps(overrides: Partial<RouteCompanyDeps> = {}) {
  const probed: string[] = [];
  const switchTo = vi.fn<(id: number) => Promise<unknown>>(() => Promise.resolve({}));
  const base: RouteCompanyDeps = {
    previous: stored,
    stored,
    details: (uuid, scope) => {
      if (scope !== undefined) probed.push(uuid);
      const found = [route, last, stored].find((entry) => entry.uuid === uuid);
      return found ? Promise.resolve(found) : failure(404);
    },
    switchTo,
    lastCompany: () => Promise.resolve({ last_enterprise_uuid: LAST }),
    verifyCurrents: () => Promise.resolve({}),
    abandoned: () => false,
  };
  return { deps: { ...base, ...overrides }, probed, switchTo };
}

describe('the company route guard', () => {
  it('switches the service to the address’s company and names the one left', async () => {
    const { deps: run, switchTo } = deps();
    await expect(resolveRouteCompany(ROUTE, run)).resolves.toEqual({
      kind: 'apply',
      company: route,
      switchedFrom: stored,
    });
    expect(switchTo).toHaveBeenCalledWith(1);
  });

  it('does not switch or announce when the company was already the selection', async () => {
    const { deps: run, switchTo } = deps({ previous: route });
    await expect(resolveRouteCompany(ROUTE, run)).resolves.toEqual({
      kind: 'apply',
      company: route,
      switchedFrom: null,
    });
    expect(switchTo).not.toHaveBeenCalled();
  });

  it.each([
    ['403 tries the last company first', 403, [LAST], LAST],
    ['404 tries the stored company first', 404, [STORED], STORED],
    ['422 tries the stored company first', 422, [STORED], STORED],
  ])('%s', async (_case, status, probedFirst, winner) => {
    const { deps: run, probed } = deps({
      details: (uuid, scope) => {
        if (uuid === ROUTE) return failure(status);
        if (scope !== undefined) probed.push(uuid);
        return Promise.resolve(uuid === LAST ? last : stored);
      },
    });
    const outcome = await resolveRouteCompany(ROUTE, run);
    expect(outcome).toMatchObject({ kind: 'fallback', unavailable: true });
    expect(outcome.kind === 'fallback' && outcome.company.uuid).toBe(winner);
    expect(probed.slice(0, 1)).toEqual(probedFirst);
  });

  it('skips candidates equal to the address and those that fail', async () => {
    const { deps: run, probed } = deps({
      stored: { ...stored, uuid: ROUTE },
      details: (uuid, scope) => {
        if (scope !== undefined) probed.push(uuid);
        return uuid === LAST ? Promise.resolve(last) : failure(404);
      },
      lastCompany: () => failure(500),
      verifyCurrents: () => Promise.resolve({ current_enterprise_uuid: LAST }),
    });
    await expect(resolveRouteCompany(ROUTE, run)).resolves.toMatchObject({
      kind: 'fallback',
      company: last,
    });
    expect(probed).toEqual([LAST]);
  });

  it('treats an answer without a company as not found', async () => {
    const { deps: run } = deps({
      details: (uuid) => Promise.resolve(uuid === ROUTE ? null : stored),
    });
    await expect(resolveRouteCompany(ROUTE, run)).resolves.toMatchObject({
      kind: 'fallback',
      company: stored,
      unavailable: true,
    });
  });

  it.each([
    [404, '/onboarding', true],
    [422, '/onboarding', true],
    [403, '/', true],
    [400, '/', false],
  ])('with no company left after %i it goes to %s', async (status, to, unavailable) => {
    const { deps: run } = deps({
      stored: null,
      details: () => failure(status),
      lastCompany: () => Promise.resolve({}),
    });
    await expect(resolveRouteCompany(ROUTE, run)).resolves.toEqual({
      kind: 'none',
      unavailable,
      to,
    });
  });

  it('does not fall back to another company when the service cannot be reached', async () => {
    const { deps: run, probed, switchTo } = deps({ details: () => failure(500) });
    await expect(resolveRouteCompany(ROUTE, run)).resolves.toEqual({ kind: 'retry' });
    expect(probed).toEqual([]);
    expect(switchTo).not.toHaveBeenCalled();
  });

  it('sends no switch once the caller has moved on', async () => {
    const { deps: run, switchTo } = deps({ abandoned: () => true });
    await expect(resolveRouteCompany(ROUTE, run)).resolves.toEqual({ kind: 'abandoned' });
    expect(switchTo).not.toHaveBeenCalled();
  });
});
