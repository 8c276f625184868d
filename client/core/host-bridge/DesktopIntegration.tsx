import { useEffect, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { setClientNavigator } from './client-navigation';
import { listenDeepLinks } from './deep-links';
import { clientHosts, openLinkExternally } from './desktop-links';
import { announceHostReady } from './host-ready';
import { isHostPresent } from './host-presence';
import { installLinkInterception, replaceWindowOpen } from './link-interception';
import { startPageTitlebarSync } from './titlebar-sync';
import { focusWindow } from './window-focus';

/**
 * The page's side of the desktop: link interception (also in a browser), and in the host the
 * new-window operation, running deep links and the title-bar colour. Mounted first inside the
 * router; its effect runs after those of the owners under it, so the host is told the page is
 * ready once every listener of the first render is in place.
 */
export function DesktopIntegration({ children }: { readonly children: ReactNode }) {
  const navigate = useNavigate();

  useEffect(() => {
    const go = (to: string | number) => {
      void (typeof to === 'number' ? navigate(to) : navigate(to));
    };
    const withdraw = setClientNavigator(go);
    const deps = {
      hosts: clientHosts,
      navigate: go,
      openExternal: (href: string) => {
        void openLinkExternally(href);
      },
    };
    const stops = [withdraw, installLinkInterception(document, { ...deps, inHost: isHostPresent })];
    if (isHostPresent()) {
      stops.push(replaceWindowOpen(window, deps));
      stops.push(listenDeepLinks({ focusWindow, navigate: go }));
      stops.push(startPageTitlebarSync());
      announceHostReady();
    }
    return () => {
      for (const stop of stops.reverse()) stop();
    };
  }, [navigate]);

  return children;
}
