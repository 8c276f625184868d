import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { Button } from '../../ui/Button';
import { useAdminAuth } from './staff-auth-context';

/**
 * Stands in for every staff screen until the administration panel's own screens arrive: it shows
 * who is signed in to the panel and signs out.
 */
export function StaffHomePage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { user, logout } = useAdminAuth();
  return (
    <main className="flex min-h-full items-center justify-center p-6">
      <section className="w-full max-w-md space-y-4 rounded-2xl bg-white p-8 shadow ring-1 ring-zinc-900/5 dark:bg-zinc-900">
        <h1 className="text-xl font-semibold">{t('admin_panel_title')}</h1>
        <p data-testid="staff-user" className="text-sm text-zinc-600 dark:text-zinc-300">
          {t('admin_signed_in_as', { email: user?.email ?? user?.name ?? '' })}
        </p>
        <Button
          variant="secondary"
          onClick={() => {
            void logout().then(() => navigate('/admin/login', { replace: true }));
          }}
        >
          {t('sign_out_button')}
        </Button>
      </section>
    </main>
  );
}
