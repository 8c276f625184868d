import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { useEnterpriseContext } from '../enterprise/enterprise-context';

/** Any address without a screen; its link leads to the selected company's home. */
export function NotFoundPage() {
  const { t } = useTranslation();
  const { enterprise } = useEnterpriseContext();
  const home = enterprise ? `/c/${encodeURIComponent(enterprise.uuid)}` : '/';
  return (
    <main className="flex min-h-full flex-col items-center justify-center gap-3 p-6 text-center">
      <h1 className="text-2xl font-semibold">{t('page_not_found')}</h1>
      <p className="text-sm text-zinc-600 dark:text-zinc-300">{t('page_not_found_text')}</p>
      <Link to={home} className="text-sm font-medium text-brand hover:underline">
        {t('back_to_home')}
      </Link>
    </main>
  );
}
