import { createContext, useContext } from 'react';
import type { PresenceMember } from '../events/window-events';
import type { Company } from './enterprise-types';

export interface EnterpriseContextValue {
  /** The selected company; mirrored in session storage `selectedEnterprise`. */
  readonly enterprise: Company | null;
  /** A company named in the address is being resolved. */
  readonly isEnterpriseLoading: boolean;
  /** A switch started from the switcher is under way. */
  readonly isManualEnterpriseSwitching: boolean;
  /** Members present in the company now. */
  readonly onlineUsers: readonly PresenceMember[];
  /** Set once access to the company was lost; the access-removed dialog leads there. */
  readonly redirectTarget: string | null;
  readonly handleEnterpriseChange: (company: Company | null) => Promise<void>;
  readonly applyEnterpriseState: (company: Company) => void;
  readonly updateEnterpriseContext: (partial: Partial<Company>) => void;
  readonly refreshEnterprise: () => Promise<void>;
  readonly setEnterprise: (company: Company | null) => void;
  readonly beginManualEnterpriseSwitch: (companyId: number | string | null | undefined) => void;
  readonly setIsEnterpriseLoading: (loading: boolean) => void;
  readonly setIsManualEnterpriseSwitching: (switching: boolean) => void;
  /** Leaves a company the user lost: the suggested one, else onboarding, through the dialog. */
  readonly leaveLostCompany: (suggested: Company | null) => void;
}

export const EnterpriseContext = createContext<EnterpriseContextValue | null>(null);

export function useEnterpriseContext(): EnterpriseContextValue {
  const value = useContext(EnterpriseContext);
  if (!value) throw new Error('useEnterpriseContext deve ser usado dentro de EnterpriseProvider');
  return value;
}
