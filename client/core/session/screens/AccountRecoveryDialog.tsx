import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { toServiceError } from '../../api/service-error';
import { Button } from '../../ui/Button';
import { CodeField, upperCaseCode } from '../../ui/CodeField';
import { Dialog } from '../../ui/Dialog';
import { useAuth } from '../auth-context';
import { authService } from '../auth-service';
import { daysLeftFrom, formatDeletionDate } from '../recovery-notice';

/** What the sign-in answer says about an account being deleted. */
export interface RecoverableAccount {
  readonly message?: unknown;
  readonly deleted_at?: unknown;
}

export interface AccountRecoveryDialogProps {
  readonly email: string;
  readonly account: RecoverableAccount | null;
  readonly onClose: () => void;
}

type Step = 'confirm' | 'code';

/** Recovers an account in its deletion window: confirm, then the code sent by e-mail. */
export function AccountRecoveryDialog({ email, account, onClose }: AccountRecoveryDialogProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { applyAuthSession } = useAuth();
  const [step, setStep] = useState<Step>('confirm');
  const [sending, setSending] = useState(false);
  const [code, setCode] = useState('');
  const [codeError, setCodeError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);

  const days = daysLeftFrom(account?.message);
  const requestedAt = formatDeletionDate(account?.deleted_at);

  const reset = () => {
    setStep('confirm');
    setCode('');
    setCodeError(null);
    onClose();
  };

  const requestCode = async () => {
    setSending(true);
    try {
      await authService.requestAccountRecovery(email);
      toast.success(t('recovery_email_sent'));
      setStep('code');
    } catch (failure) {
      console.error('[Auth] account recovery request failed', failure);
    } finally {
      setSending(false);
    }
  };

  const submitCode = async (token: string) => {
    setChecking(true);
    setCodeError(null);
    try {
      try {
        await authService.validateRecoveryCode(email, token);
      } catch (failure) {
        const { status } = toServiceError(failure);
        setCodeError(
          t(
            status === 410
              ? 'expired_code_error'
              : status === 403
                ? 'invalid_code_error'
                : 'recover_account_error_generic',
          ),
        );
        return;
      }
      try {
        applyAuthSession(await authService.recoverAccount({ email, token }));
      } catch (failure) {
        const { status } = toServiceError(failure);
        setCodeError(
          t(
            status === 400
              ? 'invalid_code_error'
              : status === 410
                ? 'expired_code_error'
                : 'recover_account_error_generic',
          ),
        );
        return;
      }
      toast.success(t('account_restored_success'));
      reset();
      void navigate('/');
    } finally {
      setChecking(false);
    }
  };

  return (
    <Dialog
      open={account !== null}
      onOpenChange={(open) => {
        if (!open) reset();
      }}
      testId="account-recovery-dialog"
      title={t('account_in_deletion_process')}
      description={t('account_in_deletion_desc')}
    >
      {step === 'confirm' ? (
        <div className="space-y-3 text-sm text-zinc-700 dark:text-zinc-200">
          <p className="font-medium text-red-700">
            {days !== null && days > 1 ? t('recovery_days', { days }) : t('recovery_day')}
          </p>
          {requestedAt && (
            <p>
              <span className="font-medium">{t('solicitation_date')}:</span> {requestedAt}
            </p>
          )}
          <p>{t('desc_recovery')}</p>
          <div className="flex justify-end gap-2 pt-2">
            <Button variant="secondary" onClick={reset}>
              {t('cancel')}
            </Button>
            <Button loading={sending} onClick={() => void requestCode()}>
              {sending
                ? t('recovering', 'Recuperando...')
                : t('recover_my_account', 'Recuperar minha conta')}
            </Button>
          </div>
        </div>
      ) : (
        <div className="space-y-3">
          <p className="text-sm text-zinc-600 dark:text-zinc-300">
            {t('recovery_code_sent_to_email')}
          </p>
          <CodeField
            label={t('code_label')}
            value={code}
            onChange={setCode}
            onComplete={(value) => void submitCode(value)}
            transform={upperCaseCode}
            disabled={checking}
            error={codeError}
          />
          <div className="flex justify-end">
            <Button
              variant="secondary"
              onClick={() => {
                setStep('confirm');
                setCode('');
                setCodeError(null);
              }}
            >
              {t('cancel')}
            </Button>
          </div>
        </div>
      )}
    </Dialog>
  );
}
