import { kanbanSkeletonColumns } from './kanban-skeleton';

const BLOCK = 'animate-pulse rounded-lg bg-zinc-200 dark:bg-zinc-800';

/** The board's placeholder: three columns of three or four cards, stable for a seed. */
export function KanbanSkeleton({ seed = '' }: { readonly seed?: string }) {
  return (
    <div data-testid="kanban-skeleton" className="flex gap-4 overflow-hidden p-4" aria-busy="true">
      {kanbanSkeletonColumns(seed).map((cards, column) => (
        <div key={column} data-testid="kanban-skeleton-column" className="w-72 shrink-0 space-y-3">
          <div className={`${BLOCK} h-6 w-32`} />
          {Array.from({ length: cards }, (_unused, card) => (
            <div key={card} data-testid="kanban-skeleton-card" className={`${BLOCK} h-20`} />
          ))}
        </div>
      ))}
    </div>
  );
}

/** The list's placeholder: a header and rows. */
export function ListSkeleton() {
  return (
    <div data-testid="list-skeleton" className="space-y-2 p-4" aria-busy="true">
      <div className={`${BLOCK} h-8`} />
      {Array.from({ length: 8 }, (_unused, row) => (
        <div key={row} className={`${BLOCK} h-10`} />
      ))}
    </div>
  );
}

/** The calendar's placeholder: a month grid. */
export function CalendarSkeleton() {
  return (
    <div data-testid="calendar-skeleton" className="space-y-3 p-4" aria-busy="true">
      <div className={`${BLOCK} h-8 w-48`} />
      <div className="grid grid-cols-7 gap-2">
        {Array.from({ length: 35 }, (_unused, day) => (
          <div key={day} className={`${BLOCK} h-20`} />
        ))}
      </div>
    </div>
  );
}

/** The charts' placeholder: figures and two chart areas. */
export function ChartsSkeleton() {
  return (
    <div data-testid="charts-skeleton" className="space-y-4 p-4" aria-busy="true">
      <div className="grid grid-cols-2 gap-4 md:grid-cols-4">
        {Array.from({ length: 4 }, (_unused, card) => (
          <div key={card} className={`${BLOCK} h-20`} />
        ))}
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <div className={`${BLOCK} h-64`} />
        <div className={`${BLOCK} h-64`} />
      </div>
    </div>
  );
}

/** The conversation's placeholder: messages on both sides and the composer. */
export function ChatSkeleton() {
  return (
    <div data-testid="chat-skeleton" className="flex h-full flex-col gap-3 p-4" aria-busy="true">
      {Array.from({ length: 6 }, (_unused, row) => (
        <div key={row} className={`${BLOCK} h-12 ${row % 2 === 0 ? 'w-2/3' : 'w-1/2 self-end'}`} />
      ))}
      <div className="flex-1" />
      <div className={`${BLOCK} h-12`} />
    </div>
  );
}

/** The notes' placeholder: the list beside the page. */
export function NotesSkeleton() {
  return (
    <div data-testid="notes-skeleton" className="flex h-full gap-4 p-4" aria-busy="true">
      <div className="w-64 shrink-0 space-y-2">
        {Array.from({ length: 7 }, (_unused, row) => (
          <div key={row} className={`${BLOCK} h-9`} />
        ))}
      </div>
      <div className="flex-1 space-y-3">
        <div className={`${BLOCK} h-10 w-1/2`} />
        <div className={`${BLOCK} h-64`} />
      </div>
    </div>
  );
}
