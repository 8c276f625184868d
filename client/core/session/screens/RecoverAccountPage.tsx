import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate, useParams } from 'react-router';
import { toast } from 'sonner';
import { toServiceError } from '../../api/service-error';
import { Spinner } from '../../ui/Spinner';
import { Notice } from '../../ui/Notice';
import { PublicLayout } from '../../ui/PublicLayout';
import { useAuth } from '../auth-context';
import { authService } from '../auth-service';

function failureKey(status: number): string {
  switch (status) {
    case 400:
      return 'recover_account_already_active';
    case 403:
      return 'recover_account_invalid_token';
    case 410:
      return 'recover_account_expired';
    default:
      return 'recover_account_error_generic';
  }
}

/** Recovery of an account being deleted, by the link sent by e-mail. */
export function RecoverAccountPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { uuid, token } = useParams();
  const { applyAuthSession } = useAuth();
  const [failure, setFailure] = useState<string | null>(
    uuid && token ? null : 'recover_account_invalid_token',
  );
  const started = useRef(false);

  useEffect(() => {
    if (started.current || !uuid || !token) return;
    started.current = true;
    authService.recoverAccount({ uuid, token }).then(
      (result) => {
        applyAuthSession(result);
        toast.success(t('account_restored_success'));
        void navigate('/', { replace: true });
      },
      (error: unknown) => {
        setFailure(failureKey(toServiceError(error).status));
      },
    );
  }, [uuid, token, applyAuthSession, navigate, t]);

  return (
    <PublicLayout title={t('recover_account_title')}>
      {failure ? (
        <div className="space-y-4">
          <Notice tone="error" testId="recover-account-error">
            {t(failure)}
          </Notice>
          <Link to="/login" className="block text-center text-sm font-medium text-brand">
            {t('back_to_login')}
          </Link>
        </div>
      ) : (
        <div className="flex items-center gap-3 text-sm text-zinc-600">
          <Spinner />
          {t('recovering_account')}
        </div>
      )}
    </PublicLayout>
  );
}
