import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { toast } from 'sonner';
import { SELECTED_ENVIRONMENT_KEY } from '../../core/api/api-client';
import { readStoredUuid } from '../../core/api/request-scope';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { runDelete, type DeleteOutcome } from './delete-flow';
import { environmentService } from './environment-service';
import type { Environment } from './environment-types';
import { refreshEnvironmentLists } from './refresh-caches';
import { useSelectionAccess } from './selection-access';

function storedSelectionUuid(): string | null {
  try {
    return readStoredUuid(sessionStorage, SELECTED_ENVIRONMENT_KEY);
  } catch {
    return null;
  }
}

function forgetStoredSelection(): void {
  try {
    sessionStorage.removeItem(SELECTED_ENVIRONMENT_KEY);
  } catch {
    // Storage refused: nothing was kept.
  }
}

/**
 * Deletes a confirmed environment: the notice, the selection dropped and the company home when it
 * was the open one, the lists refreshed; the company's last one opens the replacement instead.
 */
export function useDeleteEnvironment(openReplacement: (environment: Environment) => void) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const { enterprise } = useEnterpriseContext();
  const selection = useSelectionAccess();
  return useCallback(
    (environment: Environment): Promise<DeleteOutcome> =>
      runDelete(environment, {
        remove: environmentService.remove,
        deleted: (gone) => {
          toast.success(t('environment_deleted_successfully'));
          const open =
            selection.selected?.id === gone.id ||
            storedSelectionUuid() === gone.uuid ||
            pathname.includes(`/e/${gone.uuid}`);
          if (open) {
            forgetStoredSelection();
            selection.clear();
            if (enterprise) void navigate(`/c/${enterprise.uuid}`);
          }
          if (enterprise) refreshEnvironmentLists(queryClient, enterprise.id);
        },
        replace: openReplacement,
        failed: () => {
          toast.error(t('an_unexpected_error_occurred'));
        },
      }),
    [t, queryClient, navigate, pathname, enterprise, selection, openReplacement],
  );
}
