import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { memberService } from '../members/member-service';
import { sectionService } from '../sections/section-service';
import { environmentMembersKey, pipelinesKey } from '../work-keys';
import {
  EMPTY_LEDGER,
  finishPrefetch,
  PREFETCH_HOVER_MS,
  startPrefetch,
  type PrefetchLedger,
} from './prefetch-throttle';

/** Prefetched answers stay fresh this long. */
const PREFETCH_FRESH_MS = 30_000;

/**
 * Loads an environment's members and board ahead of navigation: after resting the pointer on it,
 * or on a click, at most once per environment every 15 seconds and never twice at once. The board
 * is its sections for now; its first page of items joins them once items exist.
 */
export function useEnvironmentPrefetch() {
  const queryClient = useQueryClient();
  const ledger = useRef<PrefetchLedger>(EMPTY_LEDGER);
  const hover = useRef<ReturnType<typeof setTimeout> | null>(null);

  const prefetch = useCallback(
    (environmentId: number) => {
      const started = startPrefetch(ledger.current, environmentId, Date.now());
      if (!started) return;
      ledger.current = started;
      void Promise.allSettled([
        queryClient.query({
          queryKey: environmentMembersKey(environmentId),
          queryFn: () => memberService.list(environmentId),
          staleTime: PREFETCH_FRESH_MS,
        }),
        queryClient.query({
          queryKey: pipelinesKey(environmentId),
          queryFn: () => sectionService.list(environmentId),
          staleTime: PREFETCH_FRESH_MS,
        }),
      ]).finally(() => {
        ledger.current = finishPrefetch(ledger.current, environmentId);
      });
    },
    [queryClient],
  );

  const stopHover = useCallback(() => {
    if (hover.current !== null) clearTimeout(hover.current);
    hover.current = null;
  }, []);

  useEffect(() => stopHover, [stopHover]);

  return useMemo(
    () => ({
      prefetch,
      /** Pointer handlers of one environment's row. */
      hoverHandlers: (environmentId: number) => ({
        onPointerEnter: () => {
          stopHover();
          hover.current = setTimeout(() => {
            hover.current = null;
            prefetch(environmentId);
          }, PREFETCH_HOVER_MS);
        },
        onPointerLeave: stopHover,
      }),
    }),
    [prefetch, stopHover],
  );
}
