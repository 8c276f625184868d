import { EnterpriseProvider } from '../enterprise/EnterpriseProvider';
import { LanguageGate } from '../localisation/LanguageGate';
import { LanguageProvider } from '../localisation/LanguageProvider';
import { AuthProvider } from '../session/AuthProvider';
import { AdminAuthProvider } from '../session/staff/AdminAuthProvider';
import { AppFrame } from './AppFrame';

/**
 * The owners inside the router, outermost first. Later owners slot in where they belong: the link
 * interceptor and deep-link listener and query-string state before the staff session; the shared
 * store after the session; conversations and notifications after companies; folders,
 * environments and drag-and-drop after the language gate.
 */
export function RootOwners() {
  return (
    <AdminAuthProvider>
      <AuthProvider>
        <EnterpriseProvider>
          <LanguageProvider>
            <LanguageGate>
              <AppFrame />
            </LanguageGate>
          </LanguageProvider>
        </EnterpriseProvider>
      </AuthProvider>
    </AdminAuthProvider>
  );
}
