import * as Popover from '@radix-ui/react-popover';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { CompanyAvatar } from '../enterprise/CompanyAvatar';
import { CompanySwitcher } from '../enterprise/CompanySwitcher';
import { useEnterpriseContext } from '../enterprise/enterprise-context';
import { companyName } from '../enterprise/enterprise-types';
import { useLanguageContext } from '../localisation/language-context';
import { SUPPORTED_LANGUAGES, type SupportedLanguage } from '../localisation/language';
import { THEMES } from '../preferences/theme';
import { useAwayMode } from '../presence/useAwayMode';
import { useTheme } from '../preferences/use-theme';
import { useAuth } from '../session/auth-context';

const LANGUAGE_NAMES: Readonly<Record<SupportedLanguage, string>> = {
  'pt-BR': 'Português (BR)',
  en: 'English',
};

const ITEM =
  'block w-full rounded-md px-2 py-1.5 text-left text-sm hover:bg-zinc-100 dark:hover:bg-zinc-800';

/**
 * The user menu at the top of the sidebar: the company switcher, theme and language, the account
 * and settings pages, the away switch, and sign-out. The notification switches join it with
 * their area.
 */
export function UserMenu({ collapsed = false }: { readonly collapsed?: boolean }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const { user, logoutContext } = useAuth();
  const { enterprise } = useEnterpriseContext();
  const { language, changeLanguage } = useLanguageContext();
  const { theme, setThemeWithSaving } = useTheme();
  const awayMode = useAwayMode();
  const companyPath = enterprise ? `/c/${encodeURIComponent(enterprise.uuid)}` : null;
  const close = () => {
    setOpen(false);
  };

  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger
        data-testid="user-menu-trigger"
        // Its name is what it shows; folded to the avatar, it says what it is.
        aria-label={collapsed ? t('user_menu') : undefined}
        title={t('user_menu')}
        className="flex w-full min-w-0 items-center gap-2 rounded-lg p-1.5 text-left hover:bg-zinc-200/70 dark:hover:bg-zinc-800"
      >
        {enterprise && <CompanyAvatar company={enterprise} />}
        {!collapsed && (
          <span className="min-w-0 flex-1">
            <span data-testid="current-company" className="block truncate text-sm font-semibold">
              {companyName(enterprise)}
            </span>
            <span
              data-testid="signed-in-user"
              className="block truncate text-xs text-zinc-600 dark:text-zinc-400"
            >
              {user?.name ?? ''} · {user?.email ?? ''}
            </span>
          </span>
        )}
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          data-testid="user-menu"
          aria-label={t('user_menu')}
          side="bottom"
          align="start"
          sideOffset={6}
          className="z-40 w-72 space-y-3 rounded-xl bg-white p-3 shadow-xl ring-1 ring-zinc-900/10 dark:bg-zinc-900 dark:ring-white/10"
        >
          <section className="space-y-1">
            <h2 className="px-1 text-xs font-semibold tracking-wide text-zinc-600 uppercase dark:text-zinc-400">
              {t('workspaces')}
            </h2>
            <CompanySwitcher onClose={close} />
          </section>

          <label className="flex items-center justify-between gap-2 border-t border-zinc-200 px-1 pt-3 text-sm dark:border-zinc-700">
            <span>{t('away_mode')}</span>
            <button
              type="button"
              role="switch"
              data-testid="away-mode-switch"
              aria-checked={awayMode.away}
              aria-busy={awayMode.pending}
              onClick={() => {
                awayMode.setAway(!awayMode.away);
              }}
              className={`relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors ${awayMode.away ? 'bg-amber-500' : 'bg-zinc-300 dark:bg-zinc-600'}`}
            >
              <span
                aria-hidden="true"
                className={`inline-block size-4 rounded-full bg-white shadow transition-transform ${awayMode.away ? 'translate-x-4' : 'translate-x-0.5'}`}
              />
            </button>
          </label>

          <fieldset className="space-y-1 border-t border-zinc-200 pt-3 text-sm dark:border-zinc-700">
            <legend className="px-1 text-xs font-semibold tracking-wide text-zinc-600 uppercase dark:text-zinc-400">
              {t('theme_label')}
            </legend>
            <div role="radiogroup" className="grid grid-cols-3 gap-1" data-testid="theme-choice">
              {THEMES.map((option) => (
                <button
                  key={option}
                  type="button"
                  role="radio"
                  aria-checked={theme === option}
                  data-theme-option={option}
                  onClick={() => {
                    setThemeWithSaving(option);
                  }}
                  className={`rounded-md px-2 py-1.5 ring-1 transition-colors ${theme === option ? 'bg-brand text-white ring-brand' : 'ring-zinc-300 hover:bg-zinc-50 dark:ring-zinc-600 dark:hover:bg-zinc-800'}`}
                >
                  {t(`theme_option_${option}`)}
                </button>
              ))}
            </div>
          </fieldset>

          <label className="block space-y-1 border-t border-zinc-200 pt-3 text-sm dark:border-zinc-700">
            <span className="px-1 text-xs font-semibold tracking-wide text-zinc-600 uppercase dark:text-zinc-400">
              {t('language_label')}
            </span>
            <select
              data-testid="language-select"
              value={language.startsWith('en') ? 'en' : 'pt-BR'}
              onChange={(event) => void changeLanguage(event.target.value)}
              className="block w-full rounded-md border border-zinc-300 bg-white px-2 py-1.5 dark:border-zinc-600 dark:bg-zinc-800"
            >
              {SUPPORTED_LANGUAGES.map((code) => (
                <option key={code} value={code} lang={code}>
                  {LANGUAGE_NAMES[code]}
                </option>
              ))}
            </select>
          </label>

          <nav className="space-y-0.5 border-t border-zinc-200 pt-3 dark:border-zinc-700">
            {companyPath && (
              <>
                <Link to={`${companyPath}/profile/profile-user`} onClick={close} className={ITEM}>
                  {t('my_account')}
                </Link>
                <Link to={`${companyPath}/settings`} onClick={close} className={ITEM}>
                  {t('settings')}
                </Link>
              </>
            )}
            <button
              type="button"
              onClick={() => {
                close();
                logoutContext();
              }}
              className={`${ITEM} text-red-600 dark:text-red-400`}
            >
              {t('sign_out_button')}
            </button>
          </nav>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
