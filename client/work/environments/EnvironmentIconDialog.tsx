import { useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { Dialog } from '../../core/ui/Dialog';
import { colorChange, emojiChange, type IconChange } from './environment-icon';
import { environmentService } from './environment-service';
import type { Environment } from './environment-types';
import { EnvironmentIconPicker } from './EnvironmentIconPicker';
import { refreshEnvironmentLists } from './refresh-caches';
import { useSelectionAccess } from './selection-access';

export interface EnvironmentIconDialogProps {
  readonly environment: Environment;
  readonly open: boolean;
  readonly onOpenChange: (open: boolean) => void;
}

/** Picks an environment's colour or emoji; the sidebar reloads after each change. */
export function EnvironmentIconDialog({
  environment,
  open,
  onOpenChange,
}: EnvironmentIconDialogProps) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const selection = useSelectionAccess();

  const store = async (change: IconChange, notice: string) => {
    onOpenChange(false);
    try {
      const answer = await environmentService.setIcon(environment.id, change);
      toast.success(t(notice));
      if (selection.selected?.id === environment.id) {
        selection.show(
          answer ?? { ...selection.selected, color: change.color ?? '', photo: change.photo ?? '' },
        );
      }
    } catch {
      toast.error(t('something_went_wrong'));
    } finally {
      if (enterprise) refreshEnvironmentLists(queryClient, enterprise.id);
    }
  };

  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      testId="environment-icon-dialog"
      title={t('environment_dialogs.icon_title', { name: environment.name })}
    >
      <EnvironmentIconPicker
        color={environment.photo === '' ? environment.color : ''}
        onColor={(color) =>
          void store(colorChange(color), 'environment_color_updated_successfully')
        }
        onEmoji={(emoji) => void store(emojiChange(emoji), 'environment_icon_updated_successfully')}
      />
    </Dialog>
  );
}
