import type { ReactNode } from 'react';
import { Outlet } from 'react-router';
import { useEnterpriseContext } from '../../enterprise/enterprise-context';
import { useCompanyRole } from '../use-company-role';

/** Routes that exist only for owners of the selected company; others meet `fallback`. */
export function OwnerOnly({ fallback }: { readonly fallback: ReactNode }) {
  const { enterprise } = useEnterpriseContext();
  const role = useCompanyRole(enterprise?.id ?? null);
  if (role.isPending) return null;
  return role.flags.isOwner ? <Outlet /> : fallback;
}
