import { useTranslation } from 'react-i18next';
import { useLanguageContext } from '../localisation/language-context';
import { SUPPORTED_LANGUAGES, type SupportedLanguage } from '../localisation/language';
import { THEMES } from '../preferences/theme';
import { useTheme } from '../preferences/use-theme';
import { useAuth } from '../session/auth-context';
import { Button } from '../ui/Button';

const LANGUAGE_NAMES: Readonly<Record<SupportedLanguage, string>> = {
  'pt-BR': 'Português (BR)',
  en: 'English',
};

/**
 * HOME UNTIL THE COMPANY CHOOSER ARRIVES. The signed-in landing at "/": who is signed in, the
 * language and theme choices that the shell's user menu will hold, and sign-out. The company
 * chooser replaces this screen at "/".
 */
export function SignedInHomePage() {
  const { t } = useTranslation();
  const { user, logoutContext } = useAuth();
  const { language, changeLanguage } = useLanguageContext();
  const { theme, setThemeWithSaving } = useTheme();

  return (
    <main className="flex min-h-full items-center justify-center p-6">
      <section className="w-full max-w-md space-y-6 rounded-2xl bg-white p-8 shadow-lg ring-1 ring-zinc-900/5 dark:bg-zinc-900 dark:ring-white/10">
        <header className="space-y-1">
          <h1 className="text-2xl font-semibold tracking-tight">{t('home_placeholder_title')}</h1>
          <p data-testid="signed-in-user" className="text-sm text-zinc-600 dark:text-zinc-300">
            {t('signed_in_as', { name: user?.name ?? '', email: user?.email ?? '' })}
          </p>
        </header>

        <label className="block space-y-1 text-sm">
          <span className="font-medium">{t('language_label')}</span>
          <select
            data-testid="language-select"
            value={language.startsWith('en') ? 'en' : 'pt-BR'}
            onChange={(event) => void changeLanguage(event.target.value)}
            className="block w-full rounded-lg border border-zinc-300 bg-white px-3 py-2 dark:border-zinc-600 dark:bg-zinc-800"
          >
            {SUPPORTED_LANGUAGES.map((code) => (
              <option key={code} value={code}>
                {LANGUAGE_NAMES[code]}
              </option>
            ))}
          </select>
        </label>

        <fieldset className="space-y-1 text-sm">
          <legend className="font-medium">{t('theme_label')}</legend>
          <div role="radiogroup" className="grid grid-cols-3 gap-2" data-testid="theme-choice">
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
                className={`rounded-lg px-3 py-2 ring-1 transition-colors ${theme === option ? 'bg-brand text-white ring-brand' : 'ring-zinc-300 hover:bg-zinc-50 dark:ring-zinc-600 dark:hover:bg-zinc-800'}`}
              >
                {t(`theme_option_${option}`)}
              </button>
            ))}
          </div>
        </fieldset>

        <Button variant="secondary" className="w-full" onClick={logoutContext}>
          {t('sign_out_button')}
        </Button>
      </section>
    </main>
  );
}
