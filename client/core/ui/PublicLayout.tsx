import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import logoUrl from '../../assets/favicon.svg';
import { LanguageSwitcher } from '../localisation/LanguageSwitcher';

export interface PublicLayoutProps {
  readonly title: ReactNode;
  readonly subtitle?: ReactNode;
  readonly children: ReactNode;
  /** Extra content under the hero text (the live counter of the sign-in screen). */
  readonly hero?: ReactNode;
}

/** The frame of the screens reached without a session: a brand panel and a form card. */
export function PublicLayout({ title, subtitle, children, hero }: PublicLayoutProps) {
  const { t } = useTranslation();
  return (
    <div className="grid min-h-full bg-zinc-50 lg:grid-cols-[minmax(0,5fr)_minmax(0,6fr)]">
      <aside className="hidden flex-col justify-between bg-brand p-10 text-white lg:flex">
        <div className="flex items-center gap-3">
          <img src={logoUrl} alt="" className="size-10 rounded-lg ring-2 ring-white/30" />
          <span className="text-2xl font-semibold tracking-tight">Tovu</span>
        </div>
        <div className="space-y-4">
          <p className="text-3xl leading-tight font-semibold">{t('public_hero_title')}</p>
          <p className="text-base text-white/80">{t('public_hero_text')}</p>
          {hero}
        </div>
        <p className="text-xs text-white/60">© Tovu</p>
      </aside>
      <main className="relative flex items-center justify-center p-6">
        <div className="absolute top-4 right-4">
          <LanguageSwitcher />
        </div>
        <section className="w-full max-w-md space-y-6 rounded-2xl bg-white p-8 shadow-lg ring-1 ring-zinc-900/5">
          <header className="space-y-1">
            <div className="mb-4 flex items-center gap-2 lg:hidden">
              <img src={logoUrl} alt="" className="size-8 rounded-lg" />
              <span className="text-xl font-semibold text-brand">Tovu</span>
            </div>
            <h1 className="text-2xl font-semibold tracking-tight text-zinc-900">{title}</h1>
            {subtitle && <p className="text-sm text-zinc-500">{subtitle}</p>}
          </header>
          {children}
        </section>
      </main>
    </div>
  );
}
