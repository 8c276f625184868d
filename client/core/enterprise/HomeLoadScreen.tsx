import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useSearchParams } from 'react-router';
import { toast } from 'sonner';
import logoUrl from '../../assets/favicon.svg';
import { takeLaunchLink } from '../host-bridge/launch-link';
import { useAuth } from '../session/auth-context';
import { Button } from '../ui/Button';
import { enterpriseService } from './enterprise-service';
import { forgetStoredCompany, readStoredCompany, storeCompany } from './enterprise-storage';
import { chooseHome, type ChooserOutcome } from './home-chooser';

export type ChooserService = Pick<
  typeof enterpriseService,
  'details' | 'lastCompany' | 'verifyCurrents' | 'userCompanies'
>;

export const INVITE_ACCEPTED_TOAST = 'Convite aceito com sucesso!';

/** `debugLoadingMs` keeps the splash up at least that long (for looking at it). */
function minimumSplashMs(value: string | null): number {
  const ms = Number(value);
  return value !== null && Number.isFinite(ms) && ms > 0 ? Math.min(ms, 60_000) : 0;
}

function delay(ms: number): Promise<void> {
  return ms > 0 ? new Promise((resolve) => setTimeout(resolve, ms)) : Promise.resolve();
}

/** The splash of the chooser: the application icon, breathing. */
export function ChooserSplash() {
  return (
    <div
      data-testid="home-chooser"
      className="fixed inset-0 z-30 flex items-center justify-center bg-zinc-50 dark:bg-zinc-950"
    >
      <img src={logoUrl} alt="Tovu" className="animate-splash-pulse size-16 rounded-2xl" />
    </div>
  );
}

/** The home chooser at `/` and `/c`: sends a signed-in person to their company. */
export function HomeLoadScreen({
  service = enterpriseService,
}: {
  readonly service?: ChooserService;
}) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [search] = useSearchParams();
  const { isAuthenticated, user, logoutContext } = useAuth();
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const minimumMs = minimumSplashMs(search.get('debugLoadingMs'));
  const userId = user?.id ?? null;
  // Taken once per visit, so that a repeated run (a retry) still sees it.
  const launchLink = useRef<string | null | undefined>(undefined);

  useEffect(() => {
    let abandoned = false;
    const started = Date.now();
    launchLink.current ??= takeLaunchLink();
    const link = launchLink.current;
    void chooseHome({
      takeLaunchLink: () => link,
      signedIn: isAuthenticated,
      userId,
      storedCompany: readStoredCompany,
      forgetStoredCompany,
      // Stored only: the company route guard makes it the selection at its address.
      storeCompany,
      details: (uuid) => service.details(uuid),
      lastCompany: () => service.lastCompany(),
      verifyCurrents: service.verifyCurrents,
      userCompanies: service.userCompanies,
    }).then(async (outcome: ChooserOutcome) => {
      await delay(minimumMs - (Date.now() - started));
      if (abandoned) return;
      if (outcome.kind === 'sign-out') {
        logoutContext();
      } else if (outcome.kind === 'retry') {
        setFailed(true);
      } else {
        if (outcome.toast === 'invite-accepted') toast.success(INVITE_ACCEPTED_TOAST);
        void navigate(outcome.to, { replace: true });
      }
    });
    return () => {
      abandoned = true;
    };
    // One run per visit (and per retry); the session's changes lead elsewhere by themselves.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [attempt]);

  if (failed) {
    return (
      <main
        data-testid="home-chooser-failed"
        className="flex min-h-full flex-col items-center justify-center gap-4 p-6 text-center"
      >
        <img src={logoUrl} alt="Tovu" className="size-12 rounded-xl" />
        <p className="max-w-sm text-sm text-zinc-600 dark:text-zinc-300">
          {t('home_chooser_failed')}
        </p>
        <div className="flex gap-2">
          <Button
            onClick={() => {
              setFailed(false);
              setAttempt((value) => value + 1);
            }}
          >
            {t('try_again')}
          </Button>
          <Button variant="secondary" onClick={logoutContext}>
            {t('sign_out_button')}
          </Button>
        </div>
      </main>
    );
  }
  return <ChooserSplash />;
}
