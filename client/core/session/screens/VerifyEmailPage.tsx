import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { bodyText } from '../../api/service-error';
import { Button } from '../../ui/Button';
import { CodeField, digitsOnlyCode } from '../../ui/CodeField';
import { PublicLayout } from '../../ui/PublicLayout';
import { useAuth } from '../auth-context';
import { authService } from '../auth-service';
import { asUser, type User } from '../auth-types';
import { recordSignUpConversion } from '../conversion-event';
import { readCooldownSecondsLeft, startCooldown } from '../verify-cooldown';
import { compactPhone } from '../validation';
import { ContactEditor } from './ContactEditor';

function isVerified(user: User | null): boolean {
  return Boolean(user?.email_verified_at);
}

/** A fresher record, keeping the status this page already knows. */
function withKnownStatus(current: User | null, fresh: User): User {
  return {
    ...current,
    ...fresh,
    ...(current?.status !== undefined ? { status: current.status } : {}),
  };
}

/** Confirms the e-mail (or phone) with the six-digit code the service sent. */
export function VerifyEmailPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { user, updateUserContext, logoutContext } = useAuth();
  const [code, setCode] = useState('');
  const [checking, setChecking] = useState(false);
  const [resending, setResending] = useState(false);
  const [secondsLeft, setSecondsLeft] = useState(() => readCooldownSecondsLeft());
  const userRef = useRef(user);
  useEffect(() => {
    userRef.current = user;
  }, [user]);

  const mergeUser = (fresh: User) => {
    updateUserContext(withKnownStatus(userRef.current, fresh));
  };

  useEffect(() => {
    recordSignUpConversion();
  }, []);

  // Verified elsewhere (another tab, the link)? Then there is nothing to do here.
  useEffect(() => {
    const current = userRef.current;
    if (!current) return;
    if (isVerified(current)) {
      void navigate('/', { replace: true });
      return;
    }
    let active = true;
    authService.fetchUser(current.id).then(
      (fresh) => {
        if (!active || !fresh || !isVerified(fresh)) return;
        updateUserContext(withKnownStatus(userRef.current, fresh));
        void navigate('/', { replace: true });
      },
      () => undefined,
    );
    return () => {
      active = false;
    };
  }, [navigate, updateUserContext]);

  useEffect(() => {
    if (secondsLeft <= 0) return;
    const timer = window.setInterval(() => {
      setSecondsLeft(readCooldownSecondsLeft());
    }, 1_000);
    return () => {
      window.clearInterval(timer);
    };
  }, [secondsLeft]);

  const verify = async (value: string) => {
    setChecking(true);
    try {
      const answer = await authService.verifyCode(value);
      if (answer.user) mergeUser(answer.user);
      toast.success(
        t(answer.verified_via === 'phone' ? 'phone_verified_success' : 'email_verified_success'),
      );
      void navigate('/', { replace: true });
    } catch (failure) {
      toast.error(bodyText(failure, 'error') ?? t('invalid_code'));
      setCode('');
    } finally {
      setChecking(false);
    }
  };

  const resend = async () => {
    setResending(true);
    try {
      await authService.resendVerification();
      setCode('');
      startCooldown();
      setSecondsLeft(readCooldownSecondsLeft());
      toast.success(t('code_resent'));
    } catch {
      toast.error(t('verification_email_resend_failed'));
    } finally {
      setResending(false);
    }
  };

  const saveEmail = async (email: string): Promise<boolean> => {
    try {
      const answer = await authService.changeEmail(email);
      const fresh = asUser((answer as { user?: unknown } | null)?.user);
      mergeUser({ ...(fresh ?? { id: userRef.current?.id ?? 0 }), email });
      setCode('');
      toast.success(t('email_updated_check_inbox'));
      return true;
    } catch (failure) {
      toast.error(bodyText(failure, 'error') ?? t('email_update_failed'));
      return false;
    }
  };

  const savePhone = async (phone: string): Promise<boolean> => {
    const compact = compactPhone(phone);
    try {
      const answer = await authService.changePhone(compact);
      const fresh = asUser((answer as { user?: unknown } | null)?.user);
      mergeUser({ ...(fresh ?? { id: userRef.current?.id ?? 0 }), phone: compact });
      setCode('');
      toast.success(t('phone_updated_check'));
      return true;
    } catch (failure) {
      toast.error(bodyText(failure, 'error') ?? t('phone_update_failed'));
      return false;
    }
  };

  return (
    <PublicLayout title={t('verify_email_title')} subtitle={t('verify_email_subtitle')}>
      <div className="space-y-5">
        <CodeField
          label={t('code_label')}
          value={code}
          onChange={setCode}
          onComplete={(value) => void verify(value)}
          transform={digitsOnlyCode}
          disabled={checking}
          numeric
        />
        <Button
          variant="secondary"
          className="w-full"
          data-testid="resend-code"
          loading={resending}
          disabled={secondsLeft > 0}
          onClick={() => void resend()}
        >
          {secondsLeft > 0
            ? t('resend_email_in', { seconds: secondsLeft })
            : t('resend_code_button')}
        </Button>
        <div className="space-y-2 border-t border-zinc-200 pt-4">
          <ContactEditor
            label={t('email_label')}
            type="email"
            testId="email-editor"
            value={user?.email ?? ''}
            onSave={saveEmail}
          />
          <ContactEditor
            label={t('phone_label')}
            type="tel"
            testId="phone-editor"
            value={user?.phone ?? ''}
            onSave={savePhone}
          />
        </div>
        <Button variant="ghost" className="w-full" onClick={logoutContext}>
          {t('leave_account')}
        </Button>
      </div>
    </PublicLayout>
  );
}
