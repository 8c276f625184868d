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

const APPLY_BUTTON_CLASS =
  'rounded-md bg-white/15 px-3 py-1 font-medium ring-1 ring-white/40 hover:bg-white/25 focus-visible:outline-2 focus-visible:outline-white';

/** The strip above the application while an update is ready or being installed. */
export function UpdateBanner({ state, onApply }: UpdateBannerProps) {
  const strip = useRef<HTMLDivElement>(null);
  const visible = showsBanner(state.status);

  useHeightVariable(strip, BANNER_HEIGHT_VARIABLE, visible);

  if (!visible) return null;
  const fromPackage = state.installKind === 'package' && state.status === 'ready';
  return (
    <div
      ref={strip}
      role="status"
      data-testid="update-banner"
      data-state={state.status}
      data-install-kind={fromPackage ? 'package' : undefined}
      className={`fixed inset-x-0 top-0 z-[100] flex flex-wrap items-center justify-center gap-3 px-4 py-2 text-sm text-white shadow ${bannerTone(state)}`}
    >
      {fromPackage ? (
        <PackageUpdate state={state} onApply={onApply} />
      ) : (
        <ExecutableUpdate state={state} onApply={onApply} />
      )}
    </div>
  );
}

/** The running executable is replaced, then the application restarts. */
function ExecutableUpdate({ state, onApply }: UpdateBannerProps) {
  const { t } = useTranslation();
  if (state.status === 'installing') {
    return state.isCritical ? (
      <span>
        <strong>{t('update_required')}</strong>
        {t('update_required_applying')}
      </span>
    ) : (
      <span>{t('update_installing')}</span>
    );
  }
  return (
    <>
      <span>{t('update_ready', { version: state.version })}</span>
      <button type="button" onClick={onApply} className={APPLY_BUTTON_CLASS}>
        {t('update_apply_restart')}
      </button>
    </>
  );
}

/**
 * A system package's update: the version and its notes, then the package installer (or the
 * command that installs it); the application cannot replace itself.
 */
function PackageUpdate({ state, onApply }: UpdateBannerProps) {
  const { t } = useTranslation();
  const { handoff } = state;
  if (handoff) {
    return (
      <>
        <span>
          {handoff.opened
            ? t('update_installer_opened', { version: state.version })
            : t('update_install_with', { version: state.version })}
        </span>
        <code className="rounded bg-black/25 px-2 py-0.5 font-mono select-all">
          {handoff.command}
        </code>
      </>
    );
  }
  return (
    <>
      <span>{t('update_available', { version: state.version })}</span>
      {state.notes && (
        <span className="max-w-prose truncate opacity-90" title={state.notes}>
          {state.notes}
        </span>
      )}
      <button type="button" onClick={onApply} className={APPLY_BUTTON_CLASS}>
        {t('update_open_installer')}
      </button>
    </>
  );
}

/** The banner fed by the page's update cycle; mounted only inside the desktop host. */
export function DesktopUpdateBanner() {
  const update = useDesktopUpdate();
  return <UpdateBanner state={update} onApply={update.apply} />;
}
