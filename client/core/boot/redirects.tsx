import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, useLocation, useParams } from 'react-router';
import { toast } from 'sonner';
import { TOKEN_KEY } from '../api/api-client';

/** The company's address that a path relative to the company stands for. */
export function companyPath(companyId: string, relative: string): string {
  return `/c/${encodeURIComponent(companyId)}/${relative.replace(/^\/+/, '')}`;
}

/** Goes to a path inside the address's company (with its own query, if any). */
export function CompanyRedirect({ to }: { readonly to: string }) {
  const { enterprise_id: companyId = '' } = useParams();
  return <Navigate to={companyPath(companyId, to)} replace />;
}

/** `/profile/profile-enterprise/...` became `/settings/...`; the query stays. */
export function settingsPathFor(pathname: string, search: string): string {
  return `${pathname.replace('/profile/profile-enterprise', '/settings')}${search}`;
}

export function ProfileEnterpriseRedirect() {
  const { pathname, search } = useLocation();
  return <Navigate to={settingsPathFor(pathname, search)} replace />;
}

function hasToken(): boolean {
  try {
    return Boolean(localStorage.getItem(TOKEN_KEY));
  } catch {
    return false;
  }
}

/** `/invite-ref/:code`: a referral link. Signed in, there is nothing to do; else sign up with it. */
export function InviteRefRedirect() {
  const { t } = useTranslation();
  const { code = '' } = useParams();
  const signedIn = hasToken();
  useEffect(() => {
    if (signedIn) toast.info(t('already_have_account'));
  }, [signedIn, t]);
  if (signedIn) return <Navigate to="/" replace />;
  return <Navigate to={`/sign-up?invite=${encodeURIComponent(code)}`} replace />;
}
