import { useTranslation } from 'react-i18next';

export function Spinner({ className = 'size-6' }: { readonly className?: string }) {
  const { t } = useTranslation();
  return (
    <span
      role="progressbar"
      aria-label={t('loading')}
      aria-busy="true"
      className={`inline-block animate-spin rounded-full border-2 border-current border-t-transparent text-brand ${className}`}
    />
  );
}

/** A centred spinner: the placeholder of screens that have no skeleton. */
export function CentredSpinner() {
  return (
    <div className="flex min-h-full items-center justify-center p-6">
      <Spinner className="size-8" />
    </div>
  );
}
