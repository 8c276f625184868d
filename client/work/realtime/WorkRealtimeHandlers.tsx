import { useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { ENVIRONMENT_DELETED_EVENT, useWindowEvent } from '../../core/events/window-events';
import {
  useCompanyChannel,
  useEnvironmentChannel,
  useUserChannel,
} from '../../core/realtime/channel-bindings';
import { useRealtimeReconnected } from '../../core/realtime/connection-state';
import { useAuth } from '../../core/session/auth-context';
import { useEnvironment } from '../environments/environment-context';
import { pipelinesKey } from '../work-keys';
import {
  companyWorkHandlers,
  environmentWorkHandlers,
  onEnvironmentDeleted,
  userWorkHandlers,
  type WorkHandlerContext,
} from './work-handlers';

/**
 * Binds the work area's handlers: the company's and the user's channels while the company frame
 * lives, the open environment's channel while one is selected.
 */
export function WorkRealtimeHandlers() {
  const queryClient = useQueryClient();
  const { user, isAuthenticated } = useAuth();
  const { enterprise } = useEnterpriseContext();
  const { environment, selectEnvironment, refreshEnvironment } = useEnvironment();
  const navigate = useNavigate();
  const { t } = useTranslation();
  const companyId = enterprise?.id ?? null;
  const userId = isAuthenticated ? (user?.id ?? null) : null;
  const environmentId = environment?.id ?? null;

  const context: WorkHandlerContext = {
    queryClient,
    companyId,
    userId,
    environmentId,
    refreshEnvironment: () => {
      void refreshEnvironment();
    },
    leaveEnvironment: (noticeKey, noticeId) => {
      toast.warning(t(noticeKey), noticeId ? { id: noticeId } : undefined);
      selectEnvironment(null);
      if (enterprise) void navigate(`/c/${encodeURIComponent(enterprise.uuid)}`, { replace: true });
    },
  };

  useCompanyChannel(companyId, companyWorkHandlers(context));
  useUserChannel(userId, userWorkHandlers(context));
  useEnvironmentChannel(companyId, environmentId, environmentWorkHandlers(context));
  useWindowEvent(ENVIRONMENT_DELETED_EVENT, (detail) => {
    onEnvironmentDeleted(context, detail);
  });
  // Events sent while the connection was away are lost: the open board reads again.
  useRealtimeReconnected(() => {
    if (environmentId === null) return;
    void queryClient.invalidateQueries({ queryKey: pipelinesKey(environmentId) });
    void refreshEnvironment();
  });
  return null;
}
