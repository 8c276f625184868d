import * as RadixDialog from '@radix-ui/react-dialog';
import { useTranslation } from 'react-i18next';
import { Button } from '../ui/Button';

export interface AccessRemovedDialogProps {
  /** Where the page goes; no dialog while null. */
  readonly target: string | null;
  /** Replaced in tests; a full load of the target by default. */
  readonly leave?: (target: string) => void;
}

function replacePage(target: string): void {
  window.location.replace(target);
}

/**
 * The only exit once access to the company was lost: it cannot be dismissed, and its button loads
 * the target afresh so that no screen keeps data of the old company.
 */
export function AccessRemovedDialog({ target, leave = replacePage }: AccessRemovedDialogProps) {
  const { t } = useTranslation();
  if (target === null) return null;
  return (
    <RadixDialog.Root open>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className="fixed inset-0 z-[60] bg-zinc-950/60" />
        <RadixDialog.Content
          data-testid="access-removed-dialog"
          onEscapeKeyDown={(event) => {
            event.preventDefault();
          }}
          onPointerDownOutside={(event) => {
            event.preventDefault();
          }}
          onInteractOutside={(event) => {
            event.preventDefault();
          }}
          className="fixed top-1/2 left-1/2 z-[70] w-[min(92vw,26rem)] -translate-x-1/2 -translate-y-1/2 space-y-4 rounded-2xl bg-white p-6 shadow-xl ring-1 ring-zinc-900/5 dark:bg-zinc-900"
        >
          <RadixDialog.Title className="text-lg font-semibold">
            {t('access_removed_title')}
          </RadixDialog.Title>
          <RadixDialog.Description className="text-sm text-zinc-600 dark:text-zinc-300">
            {t('access_removed_description')}
          </RadixDialog.Description>
          <div className="flex justify-end">
            <Button
              onClick={() => {
                leave(target);
              }}
            >
              {t('understood_text')}
            </Button>
          </div>
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}
