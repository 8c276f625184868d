import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import logoUrl from '../../assets/favicon.svg';
import { useAuth } from '../session/auth-context';
import { Button } from '../ui/Button';

/** Stands in for the onboarding steps: a person without a company creates one from here. */
export function OnboardingPlaceholder() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { user, logoutContext } = useAuth();
  return (
    <main
      data-testid="onboarding"
      className="flex min-h-full items-center justify-center bg-zinc-50 p-6"
    >
      <section className="w-full max-w-md space-y-6 rounded-2xl bg-white p-8 shadow-lg ring-1 ring-zinc-900/5">
        <header className="space-y-2">
          <img src={logoUrl} alt="" className="size-10 rounded-lg" />
          <h1 className="text-2xl font-semibold tracking-tight text-zinc-900">
            {t('onboarding_welcome_title')}
          </h1>
          <p data-testid="signed-in-user" className="text-sm text-zinc-600">
            {t('signed_in_as', { name: user?.name ?? '', email: user?.email ?? '' })}
          </p>
          <p className="text-sm text-zinc-600">{t('onboarding_welcome_text')}</p>
        </header>
        <div className="flex flex-col gap-2">
          <Button
            onClick={() =>
              void navigate('/onboarding/enterprise', { state: { is_new_enterprise: true } })
            }
          >
            {t('create_company_button')}
          </Button>
          <Button variant="secondary" onClick={logoutContext}>
            {t('sign_out_button')}
          </Button>
        </div>
      </section>
    </main>
  );
}
