import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { authService } from '../auth-service';
import { formatCount } from '../count-animation';
import { useAnimatedCount } from '../use-animated-count';

export const SYSTEM_CARD_COUNT_KEY = ['system-card-count'] as const;
const REFRESH_MS = 5_000;

/** How many items move on the product right now, counting up to each new value. */
export function LiveCounter() {
  const { t } = useTranslation();
  const { data } = useQuery({
    queryKey: SYSTEM_CARD_COUNT_KEY,
    queryFn: authService.systemCardCount,
    refetchInterval: REFRESH_MS,
    // The next poll is the retry.
    retry: false,
  });
  const target = data ?? 0;
  const shown = useAnimatedCount(target);
  if (target <= 0) return null;
  return (
    <p data-testid="live-counter" className="flex items-baseline gap-2 text-sm text-white/90">
      <span className="font-mono text-2xl font-semibold tabular-nums">{formatCount(shown)}</span>
      {t('live_counter_suffix')}
    </p>
  );
}
