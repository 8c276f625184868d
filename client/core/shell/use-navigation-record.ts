import { useCallback, useEffect } from 'react';
import { useLocation } from 'react-router';
import { useEnterpriseContext } from '../enterprise/enterprise-context';
import { useAuth } from '../session/auth-context';
import {
  navigationPatchFor,
  navigationRecordKey,
  readNavigationRecord,
  writeNavigationRecord,
  type NavigationPatch,
  type NavigationRecord,
} from './navigation-record';

/** The record's key for the signed-in user and the selected company, or null. */
function useRecordKey(): string | null {
  const { user } = useAuth();
  const { enterprise } = useEnterpriseContext();
  return user && enterprise ? navigationRecordKey(user.id, enterprise.id) : null;
}

/** Records where the user goes inside the company (the shell runs this on every path change). */
export function useNavigationPersistence(): void {
  const key = useRecordKey();
  const { pathname } = useLocation();
  useEffect(() => {
    if (key === null) return;
    const patch = navigationPatchFor(pathname);
    if (patch) writeNavigationRecord(localStorage, key, patch);
  }, [key, pathname]);
}

/** Reads and writes the record of the current user and company. */
export function useNavigationRecord(): {
  readonly read: () => NavigationRecord | null;
  readonly write: (patch: NavigationPatch) => void;
} {
  const key = useRecordKey();
  const read = useCallback(
    () => (key === null ? null : readNavigationRecord(localStorage, key)),
    [key],
  );
  const write = useCallback(
    (patch: NavigationPatch) => {
      if (key !== null) writeNavigationRecord(localStorage, key, patch);
    },
    [key],
  );
  return { read, write };
}
