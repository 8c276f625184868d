import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from '@dnd-kit/core';
import {
  arrayMove,
  horizontalListSortingStrategy,
  SortableContext,
  sortableKeyboardCoordinates,
} from '@dnd-kit/sortable';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../core/ui/Button';
import { CentredSpinner } from '../../core/ui/Spinner';
import { ConfirmDialog } from '../environments/ConfirmDialog';
import { NewSectionForm } from './NewSectionForm';
import { sectionAnnouncements } from './section-drag-announcements';
import { EditableSectionColumn, ReadOnlySectionColumn, type SectionActions } from './SectionColumn';
import { boardSections } from './section-order';
import type { Pipeline } from './section-types';
import { useBoardSections, type BoardSectionsService, type NewSection } from './use-board-sections';

/** The wait before the board scrolls to a column just created, once the service answered. */
const SCROLL_AFTER_CREATE_MS = 100;

export interface SectionsBoardProps {
  readonly environmentId: number;
  readonly companyId: number;
  /** Full access: create, rename, recolour, hide, delete and drag the columns. */
  readonly editable: boolean;
  readonly service?: BoardSectionsService;
}

/** The environment's sections as columns, in their order, hidden ones left out. */
export function SectionsBoard({ environmentId, companyId, editable, service }: SectionsBoardProps) {
  const { t } = useTranslation();
  const board = useBoardSections(environmentId, companyId, service);
  const [deleting, setDeleting] = useState<Pipeline | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const scrollTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  useEffect(
    () => () => {
      if (scrollTimer.current !== null) clearTimeout(scrollTimer.current);
    },
    [],
  );

  if (board.query.isPending) return <CentredSpinner />;
  if (board.query.isError) {
    return (
      <div role="alert" className="flex flex-col items-center gap-3 p-8 text-sm">
        <p>{t('sections_load_failed')}</p>
        <Button variant="secondary" onClick={() => void board.query.refetch()}>
          {t('try_again')}
        </Button>
      </div>
    );
  }

  const shown = boardSections(board.query.data);
  const ids = shown.map((section) => section.id);

  const create = (section: NewSection) => {
    void board.create(section).then((created) => {
      if (!created) return;
      scrollTimer.current = setTimeout(() => {
        const element = scroller.current;
        element?.scrollTo({ left: element.scrollWidth, behavior: 'smooth' });
      }, SCROLL_AFTER_CREATE_MS);
    });
  };
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const from = ids.indexOf(Number(active.id));
    const to = ids.indexOf(Number(over.id));
    if (from < 0 || to < 0) return;
    void board.move(Number(active.id), arrayMove(ids, from, to));
  };
  const actions: SectionActions = {
    rename: (section, name) => void board.rename(section, name),
    setColor: (section, color) => void board.setColor(section, color),
    setEmoji: (section, emoji) => void board.setEmoji(section, emoji),
    hide: (section) => void board.hide(section),
    askDelete: setDeleting,
  };

  const columns = (
    <ol aria-label={t('sections_board')} className="flex h-full items-start gap-3">
      {shown.map((section) =>
        editable ? (
          <EditableSectionColumn key={section.id} section={section} actions={actions} />
        ) : (
          <ReadOnlySectionColumn key={section.id} section={section} />
        ),
      )}
      {editable && <NewSectionForm onCreate={create} />}
      {!editable && shown.length === 0 && (
        <li className="p-4 text-sm text-zinc-500">{t('sections_empty')}</li>
      )}
    </ol>
  );

  return (
    <div
      ref={scroller}
      data-testid="sections-board"
      className="h-full overflow-x-auto overflow-y-hidden p-4"
    >
      {editable ? (
        <DndContext
          sensors={sensors}
          collisionDetection={closestCenter}
          onDragEnd={onDragEnd}
          accessibility={{
            announcements: sectionAnnouncements(shown, t),
            screenReaderInstructions: { draggable: t('sections_drag_instructions') },
          }}
        >
          <SortableContext items={ids} strategy={horizontalListSortingStrategy}>
            {columns}
          </SortableContext>
        </DndContext>
      ) : (
        columns
      )}
      <ConfirmDialog
        open={deleting !== null}
        title={t('sections_delete_column')}
        description={t('do_you_really_want_to_delete_the_column')}
        cancelLabel={t('cancel')}
        confirmLabel={t('sections_delete_confirm')}
        danger
        testId="delete-section-dialog"
        onCancel={() => {
          setDeleting(null);
        }}
        onConfirm={() => {
          if (deleting) void board.remove(deleting);
          setDeleting(null);
        }}
      />
    </div>
  );
}
