import { isUuid } from '../api/request-scope';
import { toServiceError } from '../api/service-error';
import { asCompany, isRecord, type Company } from './enterprise-types';
import { NO_COMPANY_TARGET } from './company-access';

/** What the service's last-company answer says. */
export interface LastCompanyFacts {
  readonly uuid: string | null;
  readonly id: number | null;
  readonly inviteAccepted: boolean;
  readonly invitedCompany: Company | null;
}

function firstUuid(candidates: readonly unknown[]): string | null {
  for (const candidate of candidates) {
    if (typeof candidate !== 'string') continue;
    const text = candidate.trim();
    if (isUuid(text)) return text;
  }
  return null;
}

function firstPositiveId(candidates: readonly unknown[]): number | null {
  for (const candidate of candidates) {
    const value =
      typeof candidate === 'number'
        ? candidate
        : typeof candidate === 'string' && /^\s*\d+\s*$/.test(candidate)
          ? Number(candidate)
          : NaN;
    if (Number.isFinite(value) && value > 0) return value;
  }
  return null;
}

/**
 * Reads the answer of the last-company endpoints: the first UUID among the fields in their order
 * of trust, else the first positive company id, and an accepted invitation.
 */
export function lastCompanyFacts(answer: unknown): LastCompanyFacts {
  const body = isRecord(answer) ? answer : {};
  const user = isRecord(body.user) ? body.user : {};
  const company = isRecord(body.enterprise) ? body.enterprise : {};
  const uuid = firstUuid([
    body.last_enterprise_uuid,
    body.current_enterprise_uuid,
    company.uuid,
    user.last_enterprise_uuid,
    user.current_enterprise_uuid,
    user.current_enterprise,
    body.current_enterprise,
  ]);
  return {
    uuid,
    id: uuid === null ? firstPositiveId([user.current_enterprise, body.current_enterprise]) : null,
    inviteAccepted: body.invite_accepted === true,
    invitedCompany: asCompany(body.invited_enterprise),
  };
}

/** What the chooser does once it has decided. */
export type ChooserOutcome =
  | { readonly kind: 'go'; readonly to: string; readonly toast?: 'invite-accepted' }
  | { readonly kind: 'sign-out' }
  | { readonly kind: 'retry' };

export interface ChooserDeps {
  /** A link the host opened the application with and nobody has used yet. */
  readonly takeLaunchLink: () => string | null;
  readonly signedIn: boolean;
  readonly userId: number | null;
  readonly storedCompany: () => Company | null;
  readonly forgetStoredCompany: () => void;
  readonly storeCompany: (company: Company) => void;
  readonly details: (uuid: string) => Promise<Company | null>;
  readonly lastCompany: () => Promise<unknown>;
  readonly verifyCurrents: () => Promise<unknown>;
  readonly userCompanies: (userId: number) => Promise<Company[]>;
}

/** A failure that ends the run: an expired session signs out, others offer a retry. */
class ChooserStop extends Error {
  constructor(readonly outcome: ChooserOutcome) {
    super(outcome.kind);
  }
}

/** 401 signs out; no answer or a server error stops with a retry; other answers count as none. */
function stopUnlessRefusal(failure: unknown): void {
  const { status } = toServiceError(failure);
  if (status === 401) throw new ChooserStop({ kind: 'sign-out' });
  if (status >= 500) throw new ChooserStop({ kind: 'retry' });
}

const companyHome = (company: Company) => `/c/${encodeURIComponent(company.uuid)}`;

async function askLastCompany(deps: ChooserDeps): Promise<unknown> {
  try {
    return await deps.lastCompany();
  } catch {
    try {
      return await deps.verifyCurrents();
    } catch {
      return null;
    }
  }
}

async function decide(deps: ChooserDeps): Promise<ChooserOutcome> {
  const launchLink = deps.takeLaunchLink();
  if (launchLink) return { kind: 'go', to: launchLink };
  if (!deps.signedIn || deps.userId === null) return { kind: 'go', to: '/login' };

  const stored = deps.storedCompany();
  if (stored) {
    try {
      const found = await deps.details(stored.uuid);
      if (found) {
        deps.storeCompany(found);
        return { kind: 'go', to: companyHome(found) };
      }
    } catch (failure) {
      stopUnlessRefusal(failure);
    }
    deps.forgetStoredCompany();
  }

  const facts = lastCompanyFacts(await askLastCompany(deps));
  if (facts.inviteAccepted && facts.invitedCompany) {
    deps.storeCompany(facts.invitedCompany);
    return { kind: 'go', to: `${companyHome(facts.invitedCompany)}/`, toast: 'invite-accepted' };
  }

  let companies: Company[] | null = null;
  const userId = deps.userId;
  const listCompanies = async () => {
    companies ??= await deps.userCompanies(userId);
    return companies;
  };

  let chosen: Company | null = null;
  if (facts.uuid !== null) {
    try {
      chosen = await deps.details(facts.uuid);
    } catch (failure) {
      stopUnlessRefusal(failure);
    }
  } else if (facts.id !== null) {
    chosen = (await listCompanies()).find((company) => company.id === facts.id) ?? null;
  }
  if (!chosen) {
    const list = await listCompanies();
    chosen = list.find((company) => company.default === true) ?? list[0] ?? null;
  }
  if (!chosen) return { kind: 'go', to: NO_COMPANY_TARGET };
  deps.storeCompany(chosen);
  return { kind: 'go', to: companyHome(chosen) };
}

/** The home chooser: where a signed-in person starts. */
export async function chooseHome(deps: ChooserDeps): Promise<ChooserOutcome> {
  try {
    return await decide(deps);
  } catch (failure) {
    if (failure instanceof ChooserStop) return failure.outcome;
    // Only an expired session signs out; anything else can be tried again.
    return toServiceError(failure).status === 401 ? { kind: 'sign-out' } : { kind: 'retry' };
  }
}
