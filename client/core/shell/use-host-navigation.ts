import { useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { listenHost } from '../host-bridge/host-call';
import { setNavEnabled } from '../host-bridge/host-commands';
import { isHostPresent } from '../host-bridge/host-presence';
import { historyStep, navEnabledFromHistory, titlebarAction } from './titlebar-actions';

export const TITLEBAR_ACTION_EVENT = 'titlebar-action';

/**
 * The shell's part of the window's title bar (host only): its buttons toggle the sidebar and move
 * in the history, and the history buttons follow the history on every change of address.
 */
export function useHostNavigation(toggleSidebar: () => void): void {
  const navigate = useNavigate();
  const location = useLocation();
  const toggle = useRef(toggleSidebar);
  useEffect(() => {
    toggle.current = toggleSidebar;
  });

  useEffect(() => {
    if (!isHostPresent()) return undefined;
    return listenHost(TITLEBAR_ACTION_EVENT, (payload) => {
      const action = titlebarAction(payload);
      if (action === null) return;
      const step = historyStep(action);
      if (step === null) toggle.current();
      else void navigate(step);
    });
  }, [navigate]);

  useEffect(() => {
    if (!isHostPresent()) return;
    const { back, forward } = navEnabledFromHistory(window.history);
    void setNavEnabled(back, forward);
  }, [location.key]);
}
