import { useTranslation } from 'react-i18next';
import { useEnterpriseContext } from '../enterprise/enterprise-context';
import type { PresenceMember } from '../events/window-events';
import { useAuth } from '../session/auth-context';
import { useMemberStatuses } from './use-member-statuses';

const STATUS_COLOURS: Readonly<Record<string, string>> = {
  online: 'bg-emerald-500',
  absent: 'bg-amber-400',
  offline: 'bg-zinc-400',
};

function statusColour(status: string | undefined): string {
  return STATUS_COLOURS[status ?? ''] ?? 'bg-emerald-500';
}

function initial(member: PresenceMember): string {
  const name = typeof member.name === 'string' ? member.name.trim() : '';
  return (name.charAt(0) || '?').toUpperCase();
}

/** Who is in the company right now (the company's presence list). */
export function OnlineMembers({ collapsed = false }: { readonly collapsed?: boolean }) {
  const { t } = useTranslation();
  const { enterprise, onlineUsers } = useEnterpriseContext();
  const { user } = useAuth();
  const announced = useMemberStatuses(enterprise?.id ?? null);
  const ownId = user ? String(user.id) : null;
  return (
    <section data-testid="online-members" aria-label={t('online_now')} className="space-y-1.5">
      {!collapsed && (
        <h2 className="px-1 text-xs font-semibold tracking-wide text-zinc-600 uppercase dark:text-zinc-400">
          {t('online_now')} · {onlineUsers.length}
        </h2>
      )}
      <ul className={`flex flex-wrap gap-1.5 ${collapsed ? 'flex-col items-center' : ''}`}>
        {onlineUsers.map((member) => {
          // The page knows its own user's status best: the service leaves this page out of the
          // announcements it causes, and the list's entry dates from before its first heartbeat.
          const status =
            member.id === ownId && user?.status
              ? user.status
              : (announced.get(member.id) ?? member.status);
          return (
            <li
              key={member.id}
              data-testid="online-member"
              data-user-id={member.id}
              data-status={status ?? 'online'}
              title={member.name ?? ''}
              className="relative"
            >
              <span className="inline-flex size-7 items-center justify-center rounded-full bg-zinc-300 text-xs font-semibold text-zinc-800 dark:bg-zinc-700 dark:text-zinc-100">
                {initial(member)}
              </span>
              <span
                aria-hidden="true"
                className={`absolute -right-0.5 -bottom-0.5 size-2.5 rounded-full ring-2 ring-zinc-100 dark:ring-zinc-900 ${statusColour(status)}`}
              />
              <span className="sr-only">{member.name ?? ''}</span>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
