import { describe, expect, it, vi } from 'vitest';
import type { ServiceError } from '../api/service-error';
import type { Company } from './enterprise-types';
import { chooseHome, lastCompanyFacts, type ChooserDeps } from './home-chooser';

const U1 = '11111111-1111-4111-8111-111111111111';
const U2 = '22222222-2222-4222-8222-222222222222';
const U3 = '33333333-3333-4333-8333-333333333333';
const U4 = '44444444-4444-4444-8444-444444444444';
const U5 = '55555555-5555-4555-8555-555555555555';
const U6 = '66666666-6666-4666-8666-666666666666';
const U7 = '77777777-7777-4777-8777-777777777777';

describe('the UUID the last-company answer names', () => {
  const all = {
    last_enterprise_uuid: U1,
    current_enterprise_uuid: U2,
    enterprise: { uuid: U3 },
    user: { last_enterprise_uuid: U4, current_enterprise_uuid: U5, current_enterprise: U6 },
    current_enterprise: U7,
  };

  it.each([
    ['the answer’s last_enterprise_uuid first', all, U1],
    ['then its current_enterprise_uuid', { ...all, last_enterprise_uuid: null }, U2],
    [
      'then its enterprise’s uuid',
      { ...all, last_enterprise_uuid: 'not-a-uuid', current_enterprise_uuid: 5 },
      U3,
    ],
    ['then the user’s last_enterprise_uuid', { user: all.user, current_enterprise: U7 }, U4],
    [
      'then the user’s current_enterprise_uuid',
      { user: { current_enterprise_uuid: U5, current_enterprise: U6 }, current_enterprise: U7 },
      U5,
    ],
    [
      'then the user’s current_enterprise',
      { user: { current_enterprise: U6 }, current_enterprise: U7 },
      U6,
    ],
    ['then its own current_enterprise', { user: {}, current_enterprise: U7 }, U7],
    ['trimmed', { last_enterprise_uuid: `  ${U1}\n` }, U1],
    ['none in an empty answer', {}, null],
    ['none when the answer is not a record', 'text', null],
  ])('%s', (_case, answer, uuid) => {
    expect(lastCompanyFacts(answer).uuid).toBe(uuid);
  });

  it.each([
    [
      'the user’s current_enterprise first',
      { user: { current_enterprise: 4 }, current_enterprise: 9 },
      4,
    ],
    ['then the answer’s', { user: { current_enterprise: 0 }, current_enterprise: 9 }, 9],
    ['digits count as a number', { current_enterprise: ' 12 ' }, 12],
    ['a negative number does not', { current_enterprise: -3 }, null],
    ['none without a number', { current_enterprise: 'abc' }, null],
  ])('falls back to an id: %s', (_case, answer, id) => {
    expect(lastCompanyFacts(answer).id).toBe(id);
  });

  it('takes no id when a UUID was found', () => {
    expect(lastCompanyFacts({ current_enterprise: 5, last_enterprise_uuid: U1 }).id).toBeNull();
  });

  it('reads an accepted invitation', () => {
    const facts = lastCompanyFacts({
      invite_accepted: true,
      invited_enterprise: { id: 3, uuid: U3, name: 'Convite' },
    });
    expect(facts.inviteAccepted).toBe(true);
    expect(facts.invitedCompany?.uuid).toBe(U3);
  });
});

function company(id: number, uuid: string, extra: Partial<Company> = {}): Company {
  return { id, uuid, name: `Empresa ${String(id)}`, ...extra };
}

function failure(status: number): Promise<never> {
  const error: ServiceError = { status, message: 'failed' };
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the wrappers' contract
  return Promise.reject(error);
}

function deps(overrides: Partial<ChooserDeps> = {}): ChooserDeps & {
  stored: Company[];
  forgotten: number;
} {
  const state = { stored: [] as Company[], forgotten: 0 };
  return {
    takeLaunchLink: () => null,
    signedIn: true,
    userId: 7,
    storedCompany: () => null,
    forgetStoredCompany: () => {
      state.forgotten += 1;
    },
    storeCompany: (chosen) => {
      state.stored.push(chosen);
    },
    details: (uuid) => Promise.resolve(company(1, uuid)),
    lastCompany: () => Promise.resolve({}),
    verifyCurrents: () => Promise.resolve({}),
    userCompanies: () => Promise.resolve([]),
    ...overrides,
    get stored() {
      return state.stored;
    },
    get forgotten() {
      return state.forgotten;
    },
  };
}

describe('the home chooser', () => {
  it('uses an unused launch link first', async () => {
    await expect(chooseHome(deps({ takeLaunchLink: () => '/c/x/chat' }))).resolves.toEqual({
      kind: 'go',
      to: '/c/x/chat',
    });
  });

  it('sends a signed-out visitor to sign-in', async () => {
    await expect(chooseHome(deps({ signedIn: false }))).resolves.toEqual({
      kind: 'go',
      to: '/login',
    });
  });

  it('keeps the stored company when its details come back', async () => {
    const run = deps({ storedCompany: () => company(2, U2) });
    await expect(chooseHome(run)).resolves.toEqual({ kind: 'go', to: `/c/${U2}` });
    expect(run.stored.map((entry) => entry.uuid)).toEqual([U2]);
  });

  it('drops a stored company that is gone and uses the service’s last one', async () => {
    const run = deps({
      storedCompany: () => company(2, U2),
      details: (uuid) => (uuid === U2 ? failure(404) : Promise.resolve(company(3, uuid))),
      lastCompany: () => Promise.resolve({ last_enterprise_uuid: U3 }),
    });
    await expect(chooseHome(run)).resolves.toEqual({ kind: 'go', to: `/c/${U3}` });
    expect(run.forgotten).toBe(1);
  });

  it('asks verify-currents when the last company cannot be read', async () => {
    const run = deps({
      lastCompany: () => failure(500),
      verifyCurrents: () => Promise.resolve({ current_enterprise_uuid: U4 }),
    });
    await expect(chooseHome(run)).resolves.toEqual({ kind: 'go', to: `/c/${U4}` });
  });

  it('follows an accepted invitation with its notice', async () => {
    const run = deps({
      lastCompany: () =>
        Promise.resolve({ invite_accepted: true, invited_enterprise: company(5, U5) }),
    });
    await expect(chooseHome(run)).resolves.toEqual({
      kind: 'go',
      to: `/c/${U5}/`,
      toast: 'invite-accepted',
    });
  });

  it('finds a company named only by id among the user’s companies, asked once', async () => {
    const userCompanies = vi.fn(() => Promise.resolve([company(8, U1), company(9, U2)]));
    const run = deps({
      lastCompany: () => Promise.resolve({ current_enterprise: 9 }),
      userCompanies,
    });
    await expect(chooseHome(run)).resolves.toEqual({ kind: 'go', to: `/c/${U2}` });
    expect(userCompanies).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the default company', [company(1, U1), company(2, U2, { default: true })], `/c/${U2}`],
    ['else the first', [company(1, U1), company(2, U2)], `/c/${U1}`],
    ['else onboarding', [], '/onboarding'],
  ])('without a last company takes %s', async (_case, list, to) => {
    const userCompanies = vi.fn(() => Promise.resolve(list));
    const run = deps({
      lastCompany: () => Promise.resolve({ current_enterprise: 99 }),
      userCompanies,
    });
    await expect(chooseHome(run)).resolves.toEqual({ kind: 'go', to });
    expect(userCompanies).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a 401 signs out', 401, { kind: 'sign-out' }],
    ['a server error offers a retry', 503, { kind: 'retry' }],
    ['no answer offers a retry', 500, { kind: 'retry' }],
  ])('when the company list fails, %s', async (_case, status, outcome) => {
    const run = deps({ userCompanies: () => failure(status) });
    await expect(chooseHome(run)).resolves.toEqual(outcome);
  });

  it('keeps the stored company when the service cannot be reached', async () => {
    const run = deps({ storedCompany: () => company(2, U2), details: () => failure(500) });
    await expect(chooseHome(run)).resolves.toEqual({ kind: 'retry' });
    expect(run.forgotten).toBe(0);
  });
});
