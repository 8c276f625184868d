import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import logoUrl from '../../assets/favicon.svg';
import { isHostPresent } from '../host-bridge/host-presence';
import { Button } from '../ui/Button';
import { Spinner } from '../ui/Spinner';
import {
  desktopAppLink,
  nextOpenPhase,
  OFFER_AFTER_MS,
  openTargetPath,
  type OpenPhase,
  type OpenSignal,
} from './open-link-rules';

/** Hands an address to the system, which starts the application registered for its scheme. */
function launchDesktopLink(link: string): void {
  window.location.href = link;
}

export interface OpenPageProps {
  readonly launch?: (link: string) => void;
}

/**
 * `/open?to=<path>`: inside the desktop host it goes to the path at once; in a browser it first
 * tries the desktop application, then offers to continue in the browser or to try again.
 */
export function OpenPage({ launch = launchDesktopLink }: OpenPageProps) {
  const { t } = useTranslation();
  const { search } = useLocation();
  const navigate = useNavigate();
  const path = openTargetPath(search);
  const inHost = isHostPresent();
  const [phase, setPhase] = useState<OpenPhase>('trying');
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (inHost) void navigate(path, { replace: true });
  }, [inHost, navigate, path]);

  useEffect(() => {
    if (inHost) return;
    const attemptedAt = Date.now();
    const signal = (event: OpenSignal) => {
      setPhase((current) => nextOpenPhase(current, event));
    };
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') signal({ kind: 'hidden' });
    };
    const onBlur = () => {
      signal({ kind: 'blur', sinceAttemptMs: Date.now() - attemptedAt });
    };
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('blur', onBlur);
    const timer = setTimeout(() => {
      signal({ kind: 'timeout' });
    }, OFFER_AFTER_MS);
    launch(desktopAppLink(path));
    return () => {
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('blur', onBlur);
      clearTimeout(timer);
    };
  }, [inHost, launch, path, attempt]);

  const retry = () => {
    setPhase('trying');
    setAttempt((count) => count + 1);
  };

  return (
    <main
      data-testid="open-page"
      data-phase={inHost ? 'host' : phase}
      className="flex min-h-full flex-col items-center justify-center gap-5 p-6 text-center"
    >
      <img src={logoUrl} alt="" className="size-12 rounded-xl" />
      {(inHost || phase === 'trying') && (
        <p className="flex items-center gap-2 text-sm text-zinc-600 dark:text-zinc-300">
          <Spinner className="size-4" />
          {t('open_in_app_trying')}
        </p>
      )}
      {!inHost && phase === 'opened' && (
        <p className="text-base font-medium">{t('open_in_app_opened')}</p>
      )}
      {!inHost && phase === 'offer' && (
        <>
          <p className="text-base font-medium">{t('open_in_app_failed')}</p>
          <div className="flex flex-wrap justify-center gap-3">
            <Button onClick={() => void navigate(path, { replace: true })}>
              {t('open_in_app_continue')}
            </Button>
            <Button variant="secondary" onClick={retry}>
              {t('open_in_app_retry')}
            </Button>
          </div>
        </>
      )}
    </main>
  );
}
