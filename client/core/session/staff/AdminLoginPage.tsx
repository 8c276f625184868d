import { useState, type SubmitEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, useLocation, useNavigate } from 'react-router';
import { Button } from '../../ui/Button';
import { Notice } from '../../ui/Notice';
import { TextField } from '../../ui/TextField';
import type { StaffLoginState } from './RequireStaff';
import { useAdminAuth } from './staff-auth-context';

const DEFAULT_DESTINATION = '/admin/releases';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** The staff panel's own sign-in (`/admin/login`). */
export function AdminLoginPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const { user, login } = useAdminAuth();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);

  const from = (location.state as StaffLoginState | null)?.from;
  const destination = from?.startsWith('/admin') ? from : DEFAULT_DESTINATION;

  if (user && !sending) return <Navigate to={destination} replace />;

  const submit = async (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    setError(null);
    setSending(true);
    try {
      await login(email.trim(), password);
    } catch (failure) {
      setError(
        isRecord(failure) && typeof failure.message === 'string' && failure.message !== ''
          ? failure.message
          : t('admin_sign_in_failed'),
      );
      setSending(false);
      return;
    }
    setSending(false);
    void navigate(destination, { replace: true });
  };

  return (
    <main className="flex min-h-full items-center justify-center bg-zinc-100 p-6">
      <section className="w-full max-w-sm space-y-6 rounded-2xl bg-white p-8 shadow-lg ring-1 ring-zinc-900/5">
        <header className="space-y-1">
          <p className="text-xs font-semibold tracking-wider text-brand uppercase">Tovu</p>
          <h1 className="text-2xl font-semibold text-zinc-900">{t('admin_login_title')}</h1>
        </header>
        <form noValidate onSubmit={(event) => void submit(event)} className="space-y-4">
          {error && (
            <Notice tone="error" testId="admin-login-error">
              {error}
            </Notice>
          )}
          <TextField
            label={t('email_label')}
            type="email"
            name="email"
            autoComplete="username"
            value={email}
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
            onChange={(event) => {
              setPassword(event.target.value);
            }}
          />
          <Button type="submit" disabled={sending} className="w-full">
            {sending ? t('admin_signing_in') : t('admin_sign_in_button')}
          </Button>
        </form>
      </section>
    </main>
  );
}
