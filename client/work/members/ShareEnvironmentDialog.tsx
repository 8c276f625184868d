import { useTranslation } from 'react-i18next';
import { Dialog } from '../../core/ui/Dialog';
import type { Environment } from '../environments/environment-types';
import { canManage } from './environment-roles';
import { SharePanel } from './SharePanel';

export interface ShareEnvironmentDialogProps {
  readonly environment: Environment;
  readonly open: boolean;
  readonly onOpenChange: (open: boolean) => void;
  readonly onEnvironmentChanged: () => void;
  readonly onLeft: () => void;
}

/** Sharing an environment; people below owner see who has access without changing it. */
export function ShareEnvironmentDialog({
  environment,
  open,
  onOpenChange,
  onEnvironmentChanged,
  onLeft,
}: ShareEnvironmentDialogProps) {
  const { t } = useTranslation();
  const manages = canManage(environment.user_permission?.role_environment);
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      testId="share-dialog"
      title={t(
        manages ? 'share_dialog.environment_title' : 'share_dialog.environment_title_readonly',
        { name: environment.name },
      )}
    >
      <SharePanel
        environment={environment}
        onEnvironmentChanged={onEnvironmentChanged}
        onLeft={onLeft}
      />
    </Dialog>
  );
}
