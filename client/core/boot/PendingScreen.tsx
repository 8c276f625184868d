import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';

/**
 * Stands in for a screen whose area is not in this build yet, where the route table needs the
 * address to exist (guards and redirects lead there, the shell links there).
 */
export function PendingScreen() {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  return (
    <div
      data-testid="pending-screen"
      data-path={pathname}
      className="flex min-h-full flex-col items-center justify-center gap-2 p-6 text-center"
    >
      <h1 className="text-lg font-semibold">{t('screen_pending_title')}</h1>
      <p className="max-w-sm text-sm text-zinc-600 dark:text-zinc-300">
        {t('screen_pending_text')}
      </p>
    </div>
  );
}
