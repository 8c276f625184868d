import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, Navigate, useSearchParams } from 'react-router';
import { Notice } from '../../ui/Notice';
import { PublicLayout } from '../../ui/PublicLayout';
import { authService } from '../auth-service';
import { NewPasswordForm } from './PasswordFields';

/** Reset by the link sent by e-mail (`/reset-password?token=`). */
export function ResetPasswordPage() {
  const { t } = useTranslation();
  const [search] = useSearchParams();
  const token = search.get('token');
  const [outcome, setOutcome] = useState<'success' | 'error' | null>(null);
  if (!token) return <Navigate to="/login" replace />;

  const change = async (password: string): Promise<boolean> => {
    try {
      await authService.changePassword(token, password);
      setOutcome('success');
      return true;
    } catch {
      setOutcome('error');
      return false;
    }
  };

  return (
    <PublicLayout title={t('reset_password_title')}>
      {outcome === 'success' && (
        <Notice tone="success" testId="reset-success">
          {t('success_reset_message')}
        </Notice>
      )}
      {outcome === 'error' && (
        <Notice tone="error" testId="reset-error">
          {t('error_reset_message')}
        </Notice>
      )}
      <NewPasswordForm onSubmit={change} />
      <Link to="/login" className="block text-center text-sm text-zinc-500 hover:text-zinc-700">
        {t('back_to_login')}
      </Link>
    </PublicLayout>
  );
}
