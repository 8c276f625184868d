import { useEffect, useState } from 'react';
import { authService } from './auth-service';

/** The address an invitation was sent to, once known; it fills and locks the e-mail field. */
export function useInvitedEmail(invite: string | null | undefined): string | null {
  const [email, setEmail] = useState<string | null>(null);
  useEffect(() => {
    if (!invite) return;
    let current = true;
    authService.invitedEmail(invite).then(
      (address) => {
        if (current) setEmail(address);
      },
      () => {
        // Without it the user types the address.
      },
    );
    return () => {
      current = false;
    };
  }, [invite]);
  return invite ? email : null;
}
