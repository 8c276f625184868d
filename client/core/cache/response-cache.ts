import { ItemIndex } from './item-index';
import { createQueryClient } from './query-client';

/** The page's one response cache, shared by every screen, and its item index. */
export const queryClient = createQueryClient();

export const itemIndex = new ItemIndex(queryClient.getQueryCache());
itemIndex.start();
