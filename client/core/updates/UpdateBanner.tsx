import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useHeightVariable } from '../ui/use-height-variable';
import { useDesktopUpdate } from './useDesktopUpdate';
import { showsBanner, type UpdateState } from './update-state';

/** The style variable on the root that tells fixed elements how far the banner pushes them down. */
export const BANNER_HEIGHT_VARIABLE = '--update-banner-h';

/** Red for a required update, a darker violet while installing, violet otherwise. */
export function bannerTone(state: Pick<UpdateState, 'status' | 'isCritical'>): string {
  if (state.isCritical) return 'bg-red-600';
  return state.status === 'installing' ? 'bg-violet-800' : 'bg-violet-600';
}

export interface UpdateBannerProps {
  readonly state: UpdateState;
  readonly onApply: () => void;
}

/** The strip above the application while an update is ready or being installed. */
export function UpdateBanner({ state, onApply }: UpdateBannerProps) {
  const { t } = useTranslation();
  const strip = useRef<HTMLDivElement>(null);
  const visible = showsBanner(state.status);

  useHeightVariable(strip, BANNER_HEIGHT_VARIABLE, visible);

  if (!visible) return null;
  return (
    <div
      ref={strip}
      role="status"
      data-testid="update-banner"
      data-state={state.status}
      className={`fixed inset-x-0 top-0 z-[100] flex flex-wrap items-center justify-center gap-3 px-4 py-2 text-sm text-white shadow ${bannerTone(state)}`}
    >
      {state.status === 'installing' ? (
        state.isCritical ? (
          <span>
            <strong>{t('update_required')}</strong>
            {t('update_required_applying')}
          </span>
        ) : (
          <span>{t('update_installing')}</span>
        )
      ) : (
        <>
          <span>{t('update_ready', { version: state.version })}</span>
          <button
            type="button"
            onClick={onApply}
            className="rounded-md bg-white/15 px-3 py-1 font-medium ring-1 ring-white/40 hover:bg-white/25 focus-visible:outline-2 focus-visible:outline-white"
          >
            {t('update_apply_restart')}
          </button>
        </>
      )}
    </div>
  );
}

/** The banner fed by the page's update cycle; mounted only inside the desktop host. */
export function DesktopUpdateBanner() {
  const update = useDesktopUpdate();
  return <UpdateBanner state={update} onApply={update.apply} />;
}
