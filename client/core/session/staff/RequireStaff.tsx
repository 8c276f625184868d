import { Navigate, Outlet, useLocation } from 'react-router';
import { CentredSpinner } from '../../ui/Spinner';
import { useAdminAuth } from './staff-auth-context';

/** Where the staff sign-in screen returns to. */
export interface StaffLoginState {
  readonly from?: string;
}

/** Staff guard: a spinner while the stored token is checked; else the staff sign-in. */
export function RequireStaff() {
  const { user, checking } = useAdminAuth();
  const location = useLocation();
  if (checking) return <CentredSpinner />;
  if (!user) {
    const state: StaffLoginState = { from: location.pathname + location.search };
    return <Navigate to="/admin/login" replace state={state} />;
  }
  return <Outlet />;
}
