import { useState, type SubmitEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { bodyText, isServiceError } from '../../api/service-error';
import { currentLanguage } from '../../localisation/i18n';
import { requestLanguageCode } from '../../localisation/language';
import { Button } from '../../ui/Button';
import { Notice } from '../../ui/Notice';
import { PublicLayout } from '../../ui/PublicLayout';
import { TextField } from '../../ui/TextField';
import { useAuth } from '../auth-context';
import { authService } from '../auth-service';
import { markWelcomeOnboarding } from '../auth-storage';
import { useInvitedEmail } from '../use-invited-email';
import {
  compactPhone,
  openSignUpErrors,
  PHONE_FIELD_PREFIX,
  type OpenSignUpField,
} from '../validation';

const FIELDS: readonly OpenSignUpField[] = [
  'name',
  'email',
  'phone',
  'password',
  'confirm',
  'terms',
];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** The service's per-field messages (`error.fields`), or null when it gave none. */
function fieldErrorsOf(failure: unknown): Partial<Record<string, string>> | null {
  const error = isServiceError(failure) ? failure.error : undefined;
  const fields = isRecord(error) ? error.fields : undefined;
  if (!Array.isArray(fields) || fields.length === 0) return null;
  const out: Partial<Record<string, string>> = {};
  for (const entry of fields as unknown[]) {
    if (isRecord(entry) && typeof entry.field === 'string' && typeof entry.error === 'string') {
      out[entry.field] = entry.error;
    }
  }
  return out;
}

/** Open sign-up (`/sign-up`, query `invite`, `invite_connection`). */
export function SignUpPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [search] = useSearchParams();
  const invite = search.get('invite');
  const inviteConnection = search.get('invite_connection');
  const invitedEmail = useInvitedEmail(invite);
  const { loginUser } = useAuth();

  const [name, setName] = useState('');
  const [typedEmail, setEmail] = useState('');
  // The invitation's address, once known, replaces what was typed.
  const email = invitedEmail ?? typedEmail;
  const [phone, setPhone] = useState(PHONE_FIELD_PREFIX);
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [terms, setTerms] = useState(false);
  const [errors, setErrors] = useState<Partial<Record<string, string>>>({});
  const [formError, setFormError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);

  const submit = async (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    setFormError(null);
    const problems = openSignUpErrors({ name, email, phone, password, confirm, terms });
    const shown: Partial<Record<string, string>> = {};
    for (const field of FIELDS) {
      const key = problems[field];
      if (key) shown[field] = t(key);
    }
    setErrors(shown);
    if (Object.keys(shown).length > 0) return;

    setSubmitting(true);
    try {
      await authService.signUp({
        name: name.trim(),
        email: email.trim(),
        phone: compactPhone(phone),
        password,
        token: invite,
        lang: requestLanguageCode(currentLanguage()),
        ...(inviteConnection ? { invite_connection_uuid: inviteConnection } : {}),
      });
    } catch (failure) {
      const fieldErrors = fieldErrorsOf(failure);
      if (fieldErrors) setErrors(fieldErrors);
      else setFormError(bodyText(failure, 'message') ?? t('error_signup_email_message'));
      setSubmitting(false);
      return;
    }
    markWelcomeOnboarding();
    const signedIn = await loginUser({ email: email.trim(), password });
    setSubmitting(false);
    void navigate(signedIn ? '/' : '/login', { replace: true });
  };

  return (
    <PublicLayout title={t('sign_up_title')} subtitle={t('sign_up_subtitle')}>
      <form noValidate onSubmit={(event) => void submit(event)} className="space-y-4">
        {formError && (
          <Notice tone="error" testId="sign-up-error">
            {formError}
          </Notice>
        )}
        <TextField
          label={t('name_label')}
          name="name"
          autoComplete="name"
          value={name}
          error={errors.name}
          onChange={(event) => {
            setName(event.target.value);
          }}
        />
        <TextField
          label={t('email_label')}
          type="email"
          name="email"
          autoComplete="email"
          value={email}
          readOnly={invitedEmail !== null}
          error={errors.email}
          hint={invitedEmail !== null ? t('email_from_invite_locked') : undefined}
          onChange={(event) => {
            setEmail(event.target.value);
          }}
        />
        <TextField
          label={t('phone_label')}
          type="tel"
          name="phone"
          autoComplete="tel"
          value={phone}
          error={errors.phone}
          onChange={(event) => {
            setPhone(event.target.value);
          }}
        />
        <TextField
          label={t('password_label')}
          type="password"
          name="password"
          autoComplete="new-password"
          value={password}
          error={errors.password}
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
          error={errors.confirm}
          onChange={(event) => {
            setConfirm(event.target.value);
          }}
        />
        <div className="space-y-1">
          <label className="flex items-start gap-2 text-sm text-zinc-700">
            <input
              type="checkbox"
              name="terms"
              checked={terms}
              onChange={(event) => {
                setTerms(event.target.checked);
              }}
              className="mt-0.5 size-4 accent-brand"
            />
            {t('accept_terms')}
          </label>
          {errors.terms && (
            <p role="alert" className="text-xs text-red-600">
              {errors.terms}
            </p>
          )}
        </div>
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
