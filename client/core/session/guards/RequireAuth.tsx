import { useEffect, useRef } from 'react';
import { Navigate, Outlet, useLocation, useNavigate, useSearchParams } from 'react-router';
import { toast } from 'sonner';
import { SELECTED_ENTERPRISE_KEY } from '../../api/api-client';
import { useAuth } from '../auth-context';
import { authService } from '../auth-service';
import { asUser } from '../auth-types';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Where a signed-out visitor of `pathname` + `search` is sent. */
export function loginPathFor(pathname: string, search: string): string {
  if (pathname === '/' || pathname === '/login') return '/login';
  return `/login?redirect=${encodeURIComponent(pathname + search)}`;
}

/** Signed-in guard: signed-out visitors go to sign-in; a pending `invite` is accepted once. */
export function RequireAuth() {
  const { isAuthenticated, signedOutHere, updateUserContext } = useAuth();
  const location = useLocation();
  const navigate = useNavigate();
  const [search] = useSearchParams();
  const invite = search.get('invite');
  const inviteHandled = useRef(false);

  useEffect(() => {
    if (!isAuthenticated || !invite || inviteHandled.current) return;
    inviteHandled.current = true;
    const withoutInvite = new URLSearchParams(search);
    withoutInvite.delete('invite');
    const rest = withoutInvite.toString();
    authService.acceptInvite(invite).then(
      (answer) => {
        const company = isRecord(answer) ? answer.invited_enterprise : undefined;
        if (
          !isRecord(answer) ||
          answer.success !== true ||
          answer.invite_accepted !== true ||
          !isRecord(company) ||
          typeof company.uuid !== 'string'
        ) {
          void navigate({ pathname: '/', search: rest }, { replace: true });
          return;
        }
        const user = asUser(answer.user);
        if (user) updateUserContext(user);
        sessionStorage.setItem(SELECTED_ENTERPRISE_KEY, JSON.stringify(company));
        const name = typeof company.name === 'string' ? company.name : '';
        toast.success(`Você entrou na empresa ${name}!`);
        void navigate({ pathname: `/c/${company.uuid}/`, search: rest }, { replace: true });
      },
      () => {
        void navigate({ pathname: '/', search: rest }, { replace: true });
      },
    );
  }, [isAuthenticated, invite, search, navigate, updateUserContext]);

  if (!isAuthenticated) {
    // After a sign-out in this page the next person starts afresh, not where this one was.
    const to = signedOutHere ? '/login' : loginPathFor(location.pathname, location.search);
    return <Navigate to={to} replace />;
  }
  return <Outlet />;
}
