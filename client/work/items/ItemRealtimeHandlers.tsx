import { useQueryClient } from '@tanstack/react-query';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { useEnvironmentChannel } from '../../core/realtime/channel-bindings';
import { useAuth } from '../../core/session/auth-context';
import { useEnvironment } from '../environments/environment-context';
import { hasRole } from '../members/environment-roles';
import { cardEventHandlers } from './card-remote';

/** Binds the item events on the open environment's channel. */
export function ItemRealtimeHandlers() {
  const queryClient = useQueryClient();
  const { user, isAuthenticated } = useAuth();
  const { enterprise } = useEnterpriseContext();
  const { environment } = useEnvironment();
  const environmentId = environment?.id ?? null;
  useEnvironmentChannel(
    enterprise?.id ?? null,
    environmentId,
    cardEventHandlers({
      queryClient,
      userId: isAuthenticated ? (user?.id ?? null) : null,
      environmentId,
      seesRestricted: hasRole(environment?.user_permission?.role_environment, 'complete_access'),
    }),
  );
  return null;
}
