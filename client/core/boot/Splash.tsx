import logoUrl from '../../assets/favicon.svg';

/** Covers the application while its language and modules load. */
export function Splash() {
  return (
    <div
      data-testid="splash"
      className="fixed inset-0 z-30 flex items-center justify-center bg-zinc-50 dark:bg-zinc-950"
    >
      <img src={logoUrl} alt="Tovu" className="size-16 animate-pulse rounded-2xl" />
    </div>
  );
}
