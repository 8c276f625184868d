import { useDroppable } from '@dnd-kit/core';
import { SortableContext, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../../core/ui/Button';
import type { Label } from '../../labels/label-service';
import type { MemberUser } from '../../members/member-types';
import type { Pipeline } from '../../sections/section-types';
import { ItemRow, rowDragId, type RowHandlers } from './ItemRow';
import type { CardPivot } from '../card-types';
import { QuickCreateRow } from './QuickCreateRow';
import { loadedRows, sectionTotal } from './section-pages';
import { useSectionRows } from './use-section-list';
import type { ListService } from './list-service';

export const sectionDropId = (sectionId: number) => `section:${String(sectionId)}`;

/** Loads the next page once the end of the section comes within this distance of the screen. */
const LOAD_MARGIN = '400px';

/** One section's rows, page after page, with its count, its quick creation and its drop area. */
export function SectionGroup({
  environmentId,
  section,
  editable,
  people,
  labels,
  handlers,
  onCreate,
  service,
}: {
  readonly environmentId: number;
  readonly section: Pipeline;
  readonly editable: boolean;
  readonly people: readonly MemberUser[];
  readonly labels: readonly Label[];
  readonly handlers: RowHandlers;
  readonly onCreate: (sectionId: number, title: string) => void;
  readonly service?: ListService;
}) {
  const { t } = useTranslation();
  const query = useSectionRows(environmentId, section.id, service);
  const rows: CardPivot[] = loadedRows(query.data);
  const { setNodeRef, isOver } = useDroppable({
    id: sectionDropId(section.id),
    data: { kind: 'end', sectionId: section.id },
    disabled: !editable,
  });
  const end = useRef<HTMLDivElement>(null);
  const { hasNextPage, isFetchingNextPage, fetchNextPage } = query;
  useEffect(() => {
    const element = end.current;
    if (!element || !hasNextPage) return undefined;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting) && !isFetchingNextPage) {
          void fetchNextPage();
        }
      },
      { rootMargin: LOAD_MARGIN },
    );
    observer.observe(element);
    return () => {
      observer.disconnect();
    };
  }, [hasNextPage, isFetchingNextPage, fetchNextPage]);

  const headingId = `section-group-${String(section.id)}`;
  return (
    <section
      aria-labelledby={headingId}
      data-testid="section-group"
      data-section-id={section.id}
      className="rounded-xl bg-zinc-50 ring-1 ring-zinc-200 dark:bg-zinc-800/40 dark:ring-zinc-700"
    >
      <header
        className="flex items-center gap-2 rounded-t-xl border-l-4 px-3 py-2"
        style={{ borderLeftColor: section.color || '#a1a1aa' }}
      >
        <h2 id={headingId} className="text-sm font-semibold">
          {section.name}
        </h2>
        <span data-testid="section-total" className="text-xs text-zinc-500 dark:text-zinc-400">
          {sectionTotal(query.data)}
        </span>
      </header>
      {query.isError ? (
        <div role="alert" className="flex items-center gap-3 px-3 py-2 text-sm">
          {t('section_items_load_failed')}
          <Button variant="secondary" onClick={() => void query.refetch()}>
            {t('try_again')}
          </Button>
        </div>
      ) : (
        <SortableContext items={rows.map(rowDragId)} strategy={verticalListSortingStrategy}>
          <ul
            ref={setNodeRef}
            aria-label={section.name}
            aria-busy={query.isPending}
            data-testid="section-rows"
            className={`min-h-10 ${isOver ? 'bg-brand-soft' : ''}`}
          >
            {rows.map((row) => (
              <ItemRow
                key={row.client_key ?? row.card_pivot_id}
                row={row}
                editable={editable}
                people={people}
                labels={labels}
                handlers={handlers}
              />
            ))}
            {!query.isPending && rows.length === 0 && (
              <li className="px-3 py-2 text-sm text-zinc-500 dark:text-zinc-400">
                {t('drop_here_text')}
              </li>
            )}
          </ul>
        </SortableContext>
      )}
      <div ref={end} aria-hidden="true" />
      {editable && (
        <div className="px-2 py-1.5">
          <QuickCreateRow
            sectionName={section.name}
            onCreate={(title) => {
              onCreate(section.id, title);
            }}
          />
        </div>
      )}
    </section>
  );
}
