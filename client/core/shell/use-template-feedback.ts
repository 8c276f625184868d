import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import {
  ENVIRONMENT_MODEL_APPLIED_EVENT,
  TEMPLATE_ENVIRONMENT_DONE_EVENT,
  TEMPLATE_ENVIRONMENT_ERROR_EVENT,
  TEMPLATE_ENVIRONMENT_PENDING_EVENT,
  useWindowEvent,
  type TemplatePendingDetail,
} from '../events/window-events';

const SUCCESS_MS = 4_000;

/** One toast follows a template being applied, from pending to success or error. */
export function useTemplateFeedback(): void {
  const { t } = useTranslation();
  const pending = useRef<{ toastId: string | number; template: TemplatePendingDetail } | null>(
    null,
  );

  const succeed = () => {
    const current = pending.current;
    if (!current) return;
    pending.current = null;
    toast.success(t('template_applied_successfully'), {
      id: current.toastId,
      description: t('template_applied_description'),
      duration: SUCCESS_MS,
    });
  };

  useWindowEvent(TEMPLATE_ENVIRONMENT_PENDING_EVENT, (template) => {
    const toastId = pending.current?.toastId ?? `template-${String(Date.now())}`;
    toast.loading(t('template_applying'), {
      id: toastId,
      description: t('template_applying_description'),
    });
    pending.current = { toastId, template };
  });
  useWindowEvent(TEMPLATE_ENVIRONMENT_DONE_EVENT, (result) => {
    if (result !== undefined && result !== null) {
      succeed();
      return;
    }
    const current = pending.current;
    pending.current = null;
    if (current) toast.dismiss(current.toastId);
  });
  useWindowEvent(ENVIRONMENT_MODEL_APPLIED_EVENT, succeed);
  useWindowEvent(TEMPLATE_ENVIRONMENT_ERROR_EVENT, () => {
    const current = pending.current;
    if (!current) return;
    pending.current = null;
    toast.error(t('error_applying_template'), { id: current.toastId });
  });
}
