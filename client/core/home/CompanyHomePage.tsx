import { useTranslation } from 'react-i18next';
import { useEnterpriseContext } from '../enterprise/enterprise-context';
import { companyName } from '../enterprise/enterprise-types';
import { useAuth } from '../session/auth-context';

/** The company's landing until the company home arrives. */
export function CompanyHomePage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { enterprise } = useEnterpriseContext();
  return (
    <div data-testid="company-home" className="space-y-2 p-8">
      <h1 className="text-2xl font-semibold tracking-tight">
        {t('company_home_greeting', { name: user?.name ?? '' })}
      </h1>
      <p data-testid="company-home-name" className="text-sm text-zinc-600 dark:text-zinc-300">
        {companyName(enterprise)}
      </p>
    </div>
  );
}
