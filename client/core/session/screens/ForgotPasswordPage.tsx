import { useState, type SubmitEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { toServiceError } from '../../api/service-error';
import { currentLanguage } from '../../localisation/i18n';
import { requestLanguageCode } from '../../localisation/language';
import { Button } from '../../ui/Button';
import { CODE_LENGTH, CodeField, upperCaseCode } from '../../ui/CodeField';
import { Notice } from '../../ui/Notice';
import { PublicLayout } from '../../ui/PublicLayout';
import { TextField } from '../../ui/TextField';
import { authService } from '../auth-service';
import { isValidEmail } from '../validation';
import { NewPasswordForm } from './PasswordFields';

type Step = 'request' | 'code' | 'password' | 'done';

/** Forgotten password in three steps: the address, the code, the new password. */
export function ForgotPasswordPage() {
  const { t } = useTranslation();
  const [step, setStep] = useState<Step>('request');
  const [email, setEmail] = useState('');
  const [emailError, setEmailError] = useState<string | null>(null);
  const [code, setCode] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);

  const requestCode = async () => {
    if (!isValidEmail(email)) {
      setEmailError(t('error_email_invalid'));
      return;
    }
    setEmailError(null);
    setError(null);
    setSending(true);
    try {
      await authService.requestPasswordReset(email.trim(), requestLanguageCode(currentLanguage()));
    } catch {
      // The screen never tells whether the address exists.
    }
    setSending(false);
    setCode('');
    setStep('code');
  };

  const checkCode = async (value: string) => {
    if (value.length < CODE_LENGTH) {
      setError(t('code_required_error'));
      return;
    }
    setError(null);
    setSending(true);
    try {
      await authService.validateResetCode(value);
      setStep('password');
    } catch (failure) {
      const { status } = toServiceError(failure);
      setError(t(status === 410 ? 'expired_code_error' : 'invalid_code_error'));
    } finally {
      setSending(false);
    }
  };

  const changePassword = async (password: string): Promise<boolean> => {
    try {
      await authService.changePassword(code, password);
      setError(null);
      setStep('done');
      return true;
    } catch (failure) {
      const { status } = toServiceError(failure);
      if (status === 404 || status === 410) {
        setStep('request');
        setError(t(status === 404 ? 'invalid_code_error' : 'expired_code_error'));
      } else {
        setError(t('error_reset_message'));
      }
      return false;
    }
  };

  // The first submit asks for the code; later ones check it.
  const submit = async (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (step === 'request') await requestCode();
    else await checkCode(code);
  };

  return (
    <PublicLayout title={t('forgot_password_title')} subtitle={t('forgot_password_subtitle')}>
      {error && (
        <Notice tone="error" testId="forgot-password-error">
          {error}
        </Notice>
      )}
      {step === 'done' ? (
        <div className="space-y-4">
          <Notice tone="success" testId="reset-success">
            {t('success_reset_message')}
          </Notice>
          <Link to="/login" className="block text-center text-sm font-medium text-brand">
            {t('sign_in_link')}
          </Link>
        </div>
      ) : step === 'password' ? (
        <NewPasswordForm onSubmit={changePassword} />
      ) : (
        <form noValidate onSubmit={(event) => void submit(event)} className="space-y-4">
          <TextField
            label={t('email_label')}
            type="email"
            name="email"
            autoComplete="email"
            value={email}
            readOnly={step === 'code'}
            error={emailError}
            onChange={(event) => {
              setEmail(event.target.value);
            }}
          />
          {step === 'request' ? (
            <Button type="submit" loading={sending} className="w-full">
              {t('send_code_button')}
            </Button>
          ) : (
            <>
              <p className="text-sm text-zinc-600">{t('reset_code_sent')}</p>
              <CodeField
                label={t('code_label')}
                value={code}
                onChange={setCode}
                onComplete={(value) => void checkCode(value)}
                transform={upperCaseCode}
                disabled={sending}
              />
              <Button type="submit" className="w-full" loading={sending} data-testid="check-code">
                {t('verify_code_button')}
              </Button>
            </>
          )}
        </form>
      )}
      <Link to="/login" className="block text-center text-sm text-zinc-500 hover:text-zinc-700">
        {t('back_to_login')}
      </Link>
    </PublicLayout>
  );
}
