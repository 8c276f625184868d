import { useQueryClient } from '@tanstack/react-query';
import type { TFunction } from 'i18next';
import { useCallback, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { isTextRef, type Notice } from './card-notices';
import { cardOperations, type CardOperations, type StatusMove } from './card-operations';
import type { PendingItems } from './card-notices';

/** Shows a notice as a toast, its values (and plural texts inside them) translated. */
export function showNotice(t: TFunction, notice: Notice): void {
  const values = (raw?: Readonly<Record<string, unknown>>): Record<string, unknown> =>
    Object.fromEntries(
      Object.entries(raw ?? {}).map(([name, value]) => [
        name,
        isTextRef(value) ? t(value.textKey, { count: value.count }) : value,
      ]),
    );
  const title = t(notice.key, values(notice.values));
  const description =
    notice.detail ??
    (notice.description ? t(notice.description.key, values(notice.description.values)) : undefined);
  toast[notice.tone](title, description ? { description } : undefined);
}

/** Every item operation, writing the caches at once and telling the user how it went. */
export function useCardOperations(): CardOperations {
  const queryClient = useQueryClient();
  const { t } = useTranslation();
  return useMemo(
    () =>
      cardOperations({
        queryClient,
        notify: (notice) => {
          showNotice(t, notice);
        },
      }),
    [queryClient, t],
  );
}

/**
 * The status control: complete, start, reopen. A completion refused for pending children keeps
 * them in `pending` for the dialog until it is closed or they are all concluded.
 */
export function useCardStatus(cardId: number) {
  const operations = useCardOperations();
  const [pending, setPending] = useState<PendingItems | null>(null);
  const change = useCallback(
    async (move: StatusMove) => {
      const result = await operations.setStatus(cardId, move);
      setPending(result.outcome === 'pending' ? result.pending : null);
      return result;
    },
    [operations, cardId],
  );
  const concludeAll = useCallback(async () => {
    const done = await operations.finishAllPending(cardId);
    if (done) setPending(null);
    return done;
  }, [operations, cardId]);
  const closePending = useCallback(() => {
    setPending(null);
  }, []);
  return { change, pending, concludeAll, closePending };
}
