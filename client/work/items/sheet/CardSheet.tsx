import * as RadixDialog from '@radix-ui/react-dialog';
import { X } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { Environment } from '../../environments/environment-types';
import { displayTitle, type Card } from '../card-types';
import { NativeFieldsPanel } from './NativeFieldsPanel';

export interface CardSheetProps {
  readonly card: Card | null;
  readonly environment: Environment | null;
  readonly canEdit: boolean;
  readonly open: boolean;
  readonly onOpenChange: (open: boolean) => void;
  readonly hasWhatsapp?: boolean;
  readonly statusSlot?: ReactNode;
  readonly assigneesSlot?: ReactNode;
  readonly labelsSlot?: ReactNode;
  /** Room for the detail's own sections (body, subtasks, comments). */
  readonly children?: ReactNode;
}

/** An item's side sheet: its title and the native and custom fields panel. */
export function CardSheet({ card, open, onOpenChange, children, ...panel }: CardSheetProps) {
  const { t } = useTranslation();
  return (
    <RadixDialog.Root open={open && card !== null} onOpenChange={onOpenChange}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className="fixed inset-0 z-40 bg-zinc-950/30" />
        <RadixDialog.Content
          data-testid="card-sheet"
          className="fixed inset-y-0 right-0 z-50 flex w-[min(100vw,32rem)] flex-col gap-4 overflow-y-auto bg-white p-5 shadow-xl dark:bg-zinc-900"
        >
          <div className="flex items-start justify-between gap-2">
            <RadixDialog.Title className="text-lg font-semibold break-words text-zinc-900 dark:text-zinc-100">
              {displayTitle(card)}
            </RadixDialog.Title>
            <RadixDialog.Close
              aria-label={t('close')}
              className="rounded p-1 text-zinc-600 hover:bg-zinc-100 focus-visible:outline-2 dark:text-zinc-300 dark:hover:bg-zinc-800"
            >
              <X aria-hidden className="size-5" />
            </RadixDialog.Close>
          </div>
          <RadixDialog.Description className="sr-only">
            {t('item_sheet_description')}
          </RadixDialog.Description>
          {card && <NativeFieldsPanel card={card} {...panel} />}
          {children}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}
