import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { patchCardEverywhere, writeCard } from '../card-cache';
import { cardService, type CardUpdateBody } from '../card-service';
import { isSendableId, type Card } from '../card-types';

/**
 * A native field change: written into every cache holding the item, then sent as the general
 * update; a refusal restores the caches and shows the notice.
 */
export function useNativeWrite(card: Pick<Card, 'id'>) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  return useCallback(
    async (body: CardUpdateBody, patch: Partial<Card> = body) => {
      if (!isSendableId(card.id)) return;
      try {
        await writeCard(
          queryClient,
          card.id,
          [],
          () => patchCardEverywhere(queryClient, card.id, patch),
          () => cardService.update(card.id, body),
        );
      } catch {
        toast.error(t('error_updating_task'));
      }
    },
    [card.id, queryClient, t],
  );
}
