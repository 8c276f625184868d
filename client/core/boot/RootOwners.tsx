import { EnterpriseProvider } from '../enterprise/EnterpriseProvider';
import { DesktopIntegration } from '../host-bridge/DesktopIntegration';
import { NotificationClickOwner } from '../host-bridge/NotificationClickOwner';
import { LanguageGate } from '../localisation/LanguageGate';
import { LanguageProvider } from '../localisation/LanguageProvider';
import { PresenceOwner } from '../presence/usePresence';
import { AuthProvider } from '../session/AuthProvider';
import { AdminAuthProvider } from '../session/staff/AdminAuthProvider';
import { AppFrame } from './AppFrame';

/**
 * The owners inside the router, outermost first. The desktop integration (link interception,
 * deep links, title bar) comes first so that it tells the host the page is ready after the
 * owners under it installed their listeners. Later owners slot in where they belong: query-string
 * state before the staff session; the shared store after the session; conversations and
 * notifications after companies; folders, environments and drag-and-drop after the language gate.
 */
export function RootOwners() {
  return (
    <DesktopIntegration>
      <AdminAuthProvider>
        <AuthProvider>
          <NotificationClickOwner />
          <EnterpriseProvider>
            <PresenceOwner />
            <LanguageProvider>
              <LanguageGate>
                <AppFrame />
              </LanguageGate>
            </LanguageProvider>
          </EnterpriseProvider>
        </AuthProvider>
      </AdminAuthProvider>
    </DesktopIntegration>
  );
}
