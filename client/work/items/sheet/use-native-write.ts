import { useCallback } from 'react';
import { CARD_UPDATED_EVENT, dispatchWindowEvent } from '../../../core/events/window-events';
import type { CardUpdateBody } from '../card-service';
import type { Card } from '../card-types';
import { useCardOperations } from '../use-card-operations';

/**
 * A native field change through the general update (every cache first, restored with the notice
 * on failure), announced to the screens as "card-updated" once saved.
 */
export function useNativeWrite(card: Pick<Card, 'id'>) {
  const operations = useCardOperations();
  return useCallback(
    async (body: CardUpdateBody) => {
      if (await operations.update(card.id, body)) {
        dispatchWindowEvent(CARD_UPDATED_EVENT, { card_id: card.id, ...body });
      }
    },
    [card.id, operations],
  );
}
