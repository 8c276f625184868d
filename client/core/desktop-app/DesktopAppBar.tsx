import { Monitor, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useHeightVariable } from '../ui/use-height-variable';
import {
  desktopAppAnswers,
  dismissedRecently,
  DISMISSED_KEY,
  isPhoneOrTablet,
} from './desktop-app-bar-rules';
import { desktopDownloadUrl } from './desktop-download-url';

/**
 * The room the bar takes at the bottom of the window (its height, its 16 px offset and as much
 * again of gap); the page keeps it free so that the bar never covers its content.
 */
export const BAR_ROOM_VARIABLE = '--desktop-app-bar-h';
const BAR_MARGIN_PX = 32;

function readDismissal(): string | null {
  try {
    return window.localStorage.getItem(DISMISSED_KEY);
  } catch {
    return null;
  }
}

/** Whether to offer the desktop application: not dismissed lately, a computer, and none running. */
async function shouldOffer(): Promise<boolean> {
  if (dismissedRecently(readDismissal(), Date.now())) return false;
  if (isPhoneOrTablet(navigator)) return false;
  return !(await desktopAppAnswers());
}

/** The browser's small bar offering the desktop application (never inside the host). */
export function DesktopAppBar() {
  const { t } = useTranslation();
  const [visible, setVisible] = useState(false);
  const bar = useRef<HTMLElement>(null);
  useHeightVariable(bar, BAR_ROOM_VARIABLE, visible, BAR_MARGIN_PX);

  useEffect(() => {
    let active = true;
    void shouldOffer().then((offer) => {
      if (active) setVisible(offer);
    });
    return () => {
      active = false;
    };
  }, []);

  const dismiss = () => {
    setVisible(false);
    try {
      window.localStorage.setItem(DISMISSED_KEY, String(Date.now()));
    } catch {
      // Without storage the bar only goes for this page.
    }
  };

  if (!visible) return null;
  return (
    <aside
      ref={bar}
      aria-label={t('desktop_app_bar_label')}
      data-testid="desktop-app-bar"
      className="fixed bottom-4 left-1/2 z-50 flex w-[min(94vw,34rem)] -translate-x-1/2 items-center gap-3 rounded-xl bg-white px-4 py-3 text-sm shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900 dark:ring-white/10"
    >
      <Monitor aria-hidden className="size-5 shrink-0 text-brand dark:text-violet-300" />
      <span className="flex-1">{t('desktop_app_offer')}</span>
      <a
        href={desktopDownloadUrl}
        target="_blank"
        rel="noopener noreferrer"
        className="rounded-lg bg-brand px-3 py-1.5 font-medium text-white hover:bg-brand-strong"
      >
        {t('desktop_app_download')}
      </a>
      <button
        type="button"
        onClick={dismiss}
        aria-label={t('desktop_app_dismiss')}
        title={t('desktop_app_dismiss')}
        className="rounded-md p-1 text-zinc-500 hover:bg-zinc-100 dark:hover:bg-zinc-800"
      >
        <X aria-hidden className="size-4" />
      </button>
    </aside>
  );
}
