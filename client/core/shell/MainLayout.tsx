import { Outlet } from 'react-router';
import logoUrl from '../../assets/favicon.svg';

/** The plain layout: the brand at the top and the screen centred under it. */
export function MainLayout() {
  return (
    <div className="flex min-h-full flex-col">
      <header className="flex h-[50px] items-center gap-2 px-4">
        <img src={logoUrl} alt="" className="size-7 rounded-md" />
        <span className="font-semibold text-brand dark:text-violet-300">Tovu</span>
      </header>
      <main className="flex flex-1 items-start justify-center p-6 sm:items-center">
        <Outlet />
      </main>
    </div>
  );
}
