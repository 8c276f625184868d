import { useQuery } from '@tanstack/react-query';
import { Command } from 'cmdk';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useDebounce } from 'use-debounce';
import { ALL_CARDS_STALE_MS, allCardsKey } from '../../work-keys';
import { asPickable, type ListService, type PickableItem } from '../list/list-service';

/** A searchable pick of one of the company's items, asked for once typing pauses. */
export function ItemSearch({
  companyId,
  delayMs,
  chosen,
  excludeId,
  onChoose,
  service,
}: {
  readonly companyId: number;
  readonly delayMs: number;
  readonly chosen: PickableItem | null;
  readonly excludeId?: number;
  readonly onChoose: (item: PickableItem) => void;
  readonly service: ListService;
}) {
  const { t } = useTranslation();
  const [search, setSearch] = useState('');
  const [term] = useDebounce(search.trim(), delayMs);
  const items = useQuery({
    queryKey: allCardsKey(companyId, term),
    queryFn: async () => (await service.allCards(companyId, term, 1)).data.map(asPickable),
    staleTime: ALL_CARDS_STALE_MS,
  });
  const shown = (items.data ?? []).filter((item) => item.id !== excludeId);
  return (
    <Command
      label={t('search_task')}
      shouldFilter={false}
      className="rounded-lg border border-zinc-300 dark:border-zinc-600"
    >
      <Command.Input
        aria-label={t('search_task')}
        placeholder={t('search_task')}
        value={search}
        onValueChange={setSearch}
        className="w-full rounded-t-lg border-b border-zinc-200 bg-transparent px-3 py-2 text-sm outline-none dark:border-zinc-700"
      />
      <Command.List label={t('search_task')} className="max-h-40 overflow-y-auto p-1">
        {!items.isFetching && shown.length === 0 && (
          <Command.Empty className="px-3 py-2 text-sm text-zinc-500">
            {t('no_tasks_found')}
          </Command.Empty>
        )}
        {shown.map((item) => (
          <Command.Item
            key={item.id}
            value={String(item.id)}
            onSelect={() => {
              onChoose(item);
            }}
            aria-checked={chosen?.id === item.id}
            data-checked={chosen?.id === item.id ? 'true' : undefined}
            className="cursor-pointer rounded-md px-2 py-1.5 text-sm data-[checked=true]:font-semibold data-[selected=true]:bg-zinc-100 dark:data-[selected=true]:bg-zinc-800"
          >
            {item.title || t('(Sem título)')}
          </Command.Item>
        ))}
      </Command.List>
    </Command>
  );
}
