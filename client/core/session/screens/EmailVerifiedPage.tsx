import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, useNavigate, useSearchParams } from 'react-router';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { PublicLayout } from '../../ui/PublicLayout';
import { useAuth } from '../auth-context';

const EXCHANGE_DELAY_MS = 2_000;
const FAILURE_COUNTDOWN_S = 8;

type Phase = 'verifying' | 'verified' | 'failed';

/** The verification link (`/email-verified?token=`): exchanges the token for a session. */
export function EmailVerifiedPage() {
  const [search] = useSearchParams();
  const token = search.get('token');
  if (!token) return <Navigate to="/login" replace />;
  return <TokenExchange token={token} />;
}

function TokenExchange({ token }: { readonly token: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { loginUserWithToken } = useAuth();
  const [phase, setPhase] = useState<Phase>('verifying');
  const [secondsLeft, setSecondsLeft] = useState(FAILURE_COUNTDOWN_S);

  useEffect(() => {
    let active = true;
    const timer = window.setTimeout(() => {
      loginUserWithToken(token).then(
        () => {
          if (!active) return;
          setPhase('verified');
          void navigate('/', { replace: true });
        },
        () => {
          if (active) setPhase('failed');
        },
      );
    }, EXCHANGE_DELAY_MS);
    return () => {
      active = false;
      window.clearTimeout(timer);
    };
  }, [token, loginUserWithToken, navigate]);

  useEffect(() => {
    if (phase !== 'failed') return;
    if (secondsLeft <= 0) {
      void navigate('/login', { replace: true });
      return;
    }
    const timer = window.setTimeout(() => {
      setSecondsLeft((value) => value - 1);
    }, 1_000);
    return () => {
      window.clearTimeout(timer);
    };
  }, [phase, secondsLeft, navigate]);

  const eyebrow = {
    verifying: t('verifying_eyebrow'),
    verified: t('account_verified_eyebrow'),
    failed: t('verification_failed_eyebrow'),
  }[phase];

  return (
    <PublicLayout
      title={
        <span className="space-y-1">
          <span
            data-testid="verification-phase"
            data-phase={phase}
            className="block text-xs font-semibold tracking-wider text-brand uppercase"
          >
            {eyebrow}
          </span>
          <span className="block">
            {phase === 'failed' ? t('verification_failed_title') : t('verifying_title')}
          </span>
        </span>
      }
    >
      {phase === 'failed' ? (
        <div className="space-y-4 text-sm text-zinc-600">
          <p>{t('verification_failed_text', { seconds: secondsLeft })}</p>
          <Button
            className="w-full"
            onClick={() => {
              void navigate('/login', { replace: true });
            }}
          >
            {t('go_to_login_now')}
          </Button>
        </div>
      ) : (
        <div className="flex justify-center py-4">
          <Spinner className="size-8" />
        </div>
      )}
    </PublicLayout>
  );
}
