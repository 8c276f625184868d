import { useEffect, useRef, useSyncExternalStore, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { Button } from '../ui/Button';

function subscribe(onChange: () => void): () => void {
  window.addEventListener('online', onChange);
  window.addEventListener('offline', onChange);
  return () => {
    window.removeEventListener('online', onChange);
    window.removeEventListener('offline', onChange);
  };
}

const isOnline = () => navigator.onLine;

/** While the window is offline a notice covers the application; coming back is announced. */
export function OfflineGuard({ children }: { readonly children: ReactNode }) {
  const { t } = useTranslation();
  const online = useSyncExternalStore(subscribe, isOnline);
  const wasOffline = useRef(!online);

  useEffect(() => {
    if (!online) {
      wasOffline.current = true;
      return;
    }
    if (!wasOffline.current) return;
    wasOffline.current = false;
    toast.success(t('back_online'), { description: t('back_online_description') });
  }, [online, t]);

  return (
    <>
      {children}
      {!online && (
        <div
          role="alertdialog"
          aria-modal="true"
          data-testid="offline-notice"
          className="fixed inset-0 z-[60] flex items-center justify-center bg-zinc-50/95 p-6 dark:bg-zinc-950/95"
        >
          <div className="max-w-sm space-y-4 text-center">
            <h2 className="text-xl font-semibold">{t('connection_lost', 'Conexão Perdida')}</h2>
            <p className="text-sm text-zinc-600 dark:text-zinc-300">
              {t('connection_lost_description')}
            </p>
            <Button
              onClick={() => {
                window.location.reload();
              }}
            >
              {t('try_again')}
            </Button>
          </div>
        </div>
      )}
    </>
  );
}
