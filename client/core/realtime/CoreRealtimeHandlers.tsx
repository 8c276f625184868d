import { useQueryClient } from '@tanstack/react-query';
import { useEnterpriseContext } from '../enterprise/enterprise-context';
import { useAuth } from '../session/auth-context';
import { useCompanyChannel, useCompanyUserChannel, useUserChannel } from './channel-bindings';
import {
  companyCoreHandlers,
  companyUserCoreHandlers,
  userCoreHandlers,
  type CoreHandlerContext,
} from './core-handlers';

/** Binds the core's handlers to the user's, the company's and the company-user's channels. */
export function CoreRealtimeHandlers() {
  const queryClient = useQueryClient();
  const { user, isAuthenticated } = useAuth();
  const { enterprise, redirectTarget, leaveLostCompany } = useEnterpriseContext();
  const companyId = enterprise?.id ?? null;
  const userId = isAuthenticated ? (user?.id ?? null) : null;
  const context: CoreHandlerContext = {
    queryClient,
    userId,
    companyId,
    redirectPending: redirectTarget !== null,
    leaveLostCompany,
  };
  useCompanyChannel(companyId, companyCoreHandlers(context));
  useCompanyUserChannel(companyId, userId, companyUserCoreHandlers(context));
  useUserChannel(userId, userCoreHandlers(context));
  return null;
}
