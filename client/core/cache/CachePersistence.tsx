import { PersistQueryClientProvider } from '@tanstack/react-query-persist-client';
import type { ReactNode } from 'react';
import { persistOptions } from './cache-persister';
import { queryClient } from './response-cache';

/** Restores the stored cache image before any read runs, then keeps it written. */
export function CachePersistence({ children }: { readonly children: ReactNode }) {
  return (
    <PersistQueryClientProvider client={queryClient} persistOptions={persistOptions}>
      {children}
    </PersistQueryClientProvider>
  );
}
