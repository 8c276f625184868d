import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../../assets/styles/global.css';
// The long-lived services, created in this order when the entry script runs: the realtime
// connection, the main API client, the response cache with its item index, and the translations.
import '../api/main-api-client';
import '../cache/response-cache';
import { buildSettings } from '../config/build-settings';
import { loadLaunchLink } from '../host-bridge/deep-links';
import { isHostPresent } from '../host-bridge/host-presence';
import { startTranslations } from '../localisation/i18n';
import { applyThemeClass, getTheme } from '../preferences/theme-store';
import { startRealtime } from '../realtime/realtime-connection';
import { App } from './App';
import { installModuleLoadRecovery } from './module-load-recovery';

function sessionStore(): Storage | undefined {
  try {
    return sessionStorage;
  } catch {
    return undefined;
  }
}

async function boot(): Promise<void> {
  startRealtime(buildSettings.realtime, buildSettings.apiBaseUrl);
  void startTranslations();
  installModuleLoadRecovery();
  // The stored theme before the first paint, so that a dark user sees no light flash.
  applyThemeClass(getTheme());
  // The link the host was launched with is known before the home chooser can run.
  if (isHostPresent()) await loadLaunchLink(sessionStore());

  const container = document.getElementById('root');
  if (!container) throw new Error('The entry page has no #root element');
  createRoot(container).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}

void boot();
