import { lazy, Suspense, useEffect, useRef, useState, type SubmitEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useLocation, useNavigate, useParams, useSearchParams } from 'react-router';
import { ServiceStatusBadge } from '../../health/ServiceStatusBadge';
import { Button } from '../../ui/Button';
import { Notice } from '../../ui/Notice';
import { PublicLayout } from '../../ui/PublicLayout';
import { TextField } from '../../ui/TextField';
import { useAuth } from '../auth-context';
import { authService } from '../auth-service';
import { safeRedirectPath } from '../safe-redirect';
import { isValidEmail } from '../validation';
import type { RecoverableAccount } from './AccountRecoveryDialog';
import { LiveCounter } from './LiveCounter';

// Rarely needed: fetched only when an account in its deletion window signs in.
const AccountRecoveryDialog = lazy(() =>
  import('./AccountRecoveryDialog').then((m) => ({ default: m.AccountRecoveryDialog })),
);

/** Sign-in (`/login`, `/login/:enterprise_uuid`). */
export function LoginPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const { enterprise_uuid: routeCompany } = useParams();
  const [search] = useSearchParams();
  const invite = search.get('invite');
  const inviteConnection = search.get('invite_connection');
  const redirect = safeRedirectPath(search.get('redirect'));
  const { isAuthenticated, loginUser } = useAuth();

  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [emailError, setEmailError] = useState<string | null>(null);
  const [passwordError, setPasswordError] = useState<string | null>(null);
  const [formError, setFormError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [recoverable, setRecoverable] = useState<RecoverableAccount | null>(null);

  // Someone already signed in is sent on at once; signing in here navigates by itself.
  const signedInAtEntry = useRef(isAuthenticated);
  useEffect(() => {
    if (!signedInAtEntry.current) return;
    signedInAtEntry.current = false;
    if (routeCompany && invite) {
      void authService
        .acceptInviteByUuid(routeCompany)
        .catch(() => undefined)
        .finally(() => void navigate(`/c/${routeCompany}/`, { replace: true }));
    } else if (routeCompany) {
      void navigate(`/c/${routeCompany}/`, { replace: true });
    } else if (inviteConnection) {
      void navigate(`/connection-invite/${inviteConnection}`, { replace: true });
    } else {
      void navigate({ pathname: '/', search: location.search }, { replace: true });
    }
  }, [routeCompany, invite, inviteConnection, navigate, location.search]);

  const submit = async (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    setFormError(null);
    const emailOk = isValidEmail(email);
    setEmailError(emailOk ? null : t('login_email_invalid'));
    setPasswordError(password.length > 0 ? null : t('password_required'));
    if (!emailOk || password.length === 0) return;

    setSubmitting(true);
    let signedIn: boolean;
    try {
      signedIn = await loginUser({ email: email.trim(), password, invite });
    } catch (body) {
      setRecoverable(body as RecoverableAccount);
      return;
    } finally {
      setSubmitting(false);
    }
    if (!signedIn) {
      setFormError(t('incorrect_login_data'));
      return;
    }
    // An accepted invitation has already taken the user to its company.
    if (!window.location.pathname.startsWith('/login')) return;
    if (inviteConnection) void navigate(`/connection-invite/${inviteConnection}`);
    else void navigate(redirect ?? '/');
  };

  const signUpQuery = inviteConnection
    ? `?invite_connection=${encodeURIComponent(inviteConnection)}`
    : invite
      ? `?invite=${encodeURIComponent(invite)}`
      : '';

  return (
    <PublicLayout title={t('login_title')} subtitle={t('login_subtitle')} hero={<LiveCounter />}>
      <form noValidate onSubmit={(event) => void submit(event)} className="space-y-4">
        {formError && (
          <Notice tone="error" testId="login-error">
            {formError}
          </Notice>
        )}
        <TextField
          label={t('email_label')}
          type="email"
          name="email"
          autoComplete="email"
          value={email}
          error={emailError}
          onChange={(event) => {
            setEmail(event.target.value);
          }}
        />
        <TextField
          label={t('password_label')}
          type="password"
          name="password"
          autoComplete="current-password"
          value={password}
          error={passwordError}
          onChange={(event) => {
            setPassword(event.target.value);
          }}
        />
        <div className="flex justify-end">
          <Link to="/forgot-password" className="text-sm text-brand hover:underline">
            {t('forgot_password_link')}
          </Link>
        </div>
        <Button type="submit" loading={submitting} className="w-full">
          {t('sign_in_button')}
        </Button>
      </form>

      <div className="space-y-2">
        <div className="flex items-center gap-3 text-xs text-zinc-500">
          <span className="h-px flex-1 bg-zinc-200" />
          {t('or_continue_with')}
          <span className="h-px flex-1 bg-zinc-200" />
        </div>
        <div className="grid grid-cols-2 gap-2">
          {['Google', 'Microsoft'].map((provider) => (
            <Button key={provider} variant="secondary" disabled title={t('coming_soon')}>
              {provider}
              <span className="rounded bg-zinc-100 px-1.5 py-0.5 text-[10px] text-zinc-500">
                {t('coming_soon')}
              </span>
            </Button>
          ))}
        </div>
      </div>

      <p className="text-center text-sm text-zinc-600">
        {t('no_account_question')}{' '}
        <Link to={`/sign-up${signUpQuery}`} className="font-medium text-brand hover:underline">
          {t('sign_up_link')}
        </Link>
      </p>
      <div className="flex justify-center">
        <ServiceStatusBadge />
      </div>

      {recoverable && (
        <Suspense fallback={null}>
          <AccountRecoveryDialog
            email={email.trim()}
            account={recoverable}
            onClose={() => {
              setRecoverable(null);
            }}
          />
        </Suspense>
      )}
    </PublicLayout>
  );
}
