import { useLanguageContext } from './language-context';
import type { SupportedLanguage } from './language';

const ENTRIES: readonly { language: SupportedLanguage; short: string; name: string }[] = [
  { language: 'pt-BR', short: 'PT', name: 'Português (BR)' },
  { language: 'en', short: 'EN', name: 'English' },
];

/** The public screens' language choice: the interface and storage only. */
export function LanguageSwitcher() {
  const { language, changeLanguageLocally } = useLanguageContext();
  return (
    <div
      role="group"
      data-testid="language-switcher"
      className="inline-flex overflow-hidden rounded-lg bg-white/80 text-xs font-semibold ring-1 ring-zinc-300 backdrop-blur"
    >
      {ENTRIES.map((entry) => {
        const active = language.startsWith(entry.language.slice(0, 2));
        return (
          <button
            key={entry.language}
            type="button"
            lang={entry.language}
            title={entry.name}
            // The name starts with what the button shows, for people who say what they see.
            aria-label={`${entry.short} – ${entry.name}`}
            aria-pressed={active}
            onClick={() => void changeLanguageLocally(entry.language)}
            className={`px-2.5 py-1.5 transition-colors ${active ? 'bg-brand text-white' : 'text-zinc-600 hover:bg-zinc-100'}`}
          >
            {entry.short}
          </button>
        );
      })}
    </div>
  );
}
