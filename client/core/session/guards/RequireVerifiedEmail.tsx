import { Navigate, Outlet } from 'react-router';
import { useAuth } from '../auth-context';

/** E-mail-verified guard: users who have not confirmed their code go to `/verify-email`. */
export function RequireVerifiedEmail() {
  const { user } = useAuth();
  if (!user?.email_verified_at) return <Navigate to="/verify-email" replace />;
  return <Outlet />;
}
