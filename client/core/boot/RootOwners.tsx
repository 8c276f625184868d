import { LanguageGate } from '../localisation/LanguageGate';
import { LanguageProvider } from '../localisation/LanguageProvider';
import { AuthProvider } from '../session/AuthProvider';
import { AdminAuthProvider } from '../session/staff/AdminAuthProvider';
import { AppFrame } from './AppFrame';

/**
 * The owners inside the router, outermost first. Later owners slot in where they belong: the link
 * interceptor and deep-link listener and query-string state before the staff session; the shared
 * store, companies, conversations and notifications after the session; folders, environments and
 * drag-and-drop after the language gate.
 */
export function RootOwners() {
  return (
    <AdminAuthProvider>
      <AuthProvider>
        <LanguageProvider>
          <LanguageGate>
            <AppFrame />
          </LanguageGate>
        </LanguageProvider>
      </AuthProvider>
    </AdminAuthProvider>
  );
}
