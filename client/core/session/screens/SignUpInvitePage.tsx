import { useState, type SubmitEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate, useParams } from 'react-router';
import { bodyText } from '../../api/service-error';
import { Button } from '../../ui/Button';
import { Notice } from '../../ui/Notice';
import { PublicLayout } from '../../ui/PublicLayout';
import { TextField } from '../../ui/TextField';
import { useAuth } from '../auth-context';
import { authService } from '../auth-service';
import { useInvitedEmail } from '../use-invited-email';
import { invitedPasswordProblem } from '../validation';

/** Sign-up by invitation (`/sign-up/invite/:uuid`). */
export function SignUpInvitePage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { uuid = '' } = useParams();
  const invitedEmail = useInvitedEmail(uuid);
  const { loginUser } = useAuth();

  const [name, setName] = useState('');
  const [typedEmail, setEmail] = useState('');
  // The invitation's address, once known, replaces what was typed.
  const email = invitedEmail ?? typedEmail;
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);

  const submit = async (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const problem = invitedPasswordProblem(password);
    if (problem) {
      setError(t(problem));
      return;
    }
    if (confirm !== password) {
      setError(t('invite_passwords_different'));
      return;
    }
    setError(null);
    setSubmitting(true);
    try {
      await authService.signUp({ name: name.trim(), email: email.trim(), password, token: uuid });
    } catch (failure) {
      setError(
        bodyText(failure, 'message') ?? bodyText(failure, 'error') ?? t('error_registering'),
      );
      setSubmitting(false);
      return;
    }
    const signedIn = await loginUser({ email: email.trim(), password });
    setSubmitting(false);
    if (!signedIn) {
      setError(t('account_already_exists_login'));
      return;
    }
    void navigate('/', { replace: true });
  };

  return (
    <PublicLayout title={t('sign_up_invite_title')} subtitle={t('sign_up_invite_subtitle')}>
      <form noValidate onSubmit={(event) => void submit(event)} className="space-y-4">
        {error && (
          <Notice tone="error" testId="sign-up-error">
            {error}
          </Notice>
        )}
        <TextField
          label={t('name_label')}
          name="name"
          autoComplete="name"
          required
          value={name}
          onChange={(event) => {
            setName(event.target.value);
          }}
        />
        <TextField
          label={t('email_label')}
          type="email"
          name="email"
          autoComplete="email"
          required
          value={email}
          readOnly={invitedEmail !== null}
          hint={invitedEmail !== null ? t('email_from_invite_locked') : undefined}
          onChange={(event) => {
            setEmail(event.target.value);
          }}
        />
        <TextField
          label={t('password_label')}
          type="password"
          name="password"
          autoComplete="new-password"
          value={password}
          onChange={(event) => {
            setPassword(event.target.value);
          }}
        />
        <TextField
          label={t('confirm_password_label')}
          type="password"
          name="confirm"
          autoComplete="new-password"
          value={confirm}
          onChange={(event) => {
            setConfirm(event.target.value);
          }}
        />
        <Button type="submit" loading={submitting} className="w-full">
          {t('create_account_button')}
        </Button>
      </form>
      <p className="text-center text-sm text-zinc-600">
        {t('have_account_question')}{' '}
        <Link to="/login" className="font-medium text-brand hover:underline">
          {t('sign_in_link')}
        </Link>
      </p>
    </PublicLayout>
  );
}
