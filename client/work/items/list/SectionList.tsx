import {
  closestCorners,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from '@dnd-kit/core';
import { sortableKeyboardCoordinates } from '@dnd-kit/sortable';
import { useQuery, useQueryClient, type InfiniteData } from '@tanstack/react-query';
import { Plus } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAuth } from '../../../core/session/auth-context';
import { Button } from '../../../core/ui/Button';
import { CentredSpinner } from '../../../core/ui/Spinner';
import { environmentRole } from '../../environments/environment-frame-rules';
import type { Environment } from '../../environments/environment-types';
import { useLabels } from '../../labels/use-labels';
import { hasRole } from '../../members/environment-roles';
import type { MemberUser } from '../../members/member-types';
import { useCompanyUsers, useEnvironmentMembers } from '../../members/use-members';
import { boardSections } from '../../sections/section-order';
import { sectionService } from '../../sections/section-service';
import { pipelinesKey, sectionCardsKey } from '../../work-keys';
import { MoveDialog } from '../dialogs/MoveDialog';
import { NewItemDialog } from '../dialogs/NewItemDialog';
import type { RowHandlers } from './ItemRow';
import { rowDragId } from './ItemRow';
import { dropIndex, type DropTarget } from '../card-drop';
import type { CardPivot, SectionPage } from '../card-types';
import { listService, type ListService } from './list-service';
import { OpenedItemSheet } from './OpenedItemSheet';
import { PendingDialog } from './PendingDialog';
import { SectionGroup } from './SectionGroup';
import { loadedRows } from './section-pages';
import type { PendingItems } from '../card-notices';
import { useListActions } from './use-section-list';

interface DragData {
  readonly kind: 'row' | 'end';
  readonly row?: CardPivot;
  readonly sectionId?: number;
}

function dragData(value: unknown): DragData | null {
  return typeof value === 'object' && value !== null && 'kind' in value
    ? (value as DragData)
    : null;
}

/** The people who may be assigned: every company member in a public environment, else members. */
function usePeople(environment: Environment): MemberUser[] {
  const members = useEnvironmentMembers(environment.id);
  const company = useCompanyUsers();
  if (environment.permission === 'public') return company.data ?? [];
  return (members.data ?? []).map((member) => member.user);
}

/**
 * The environment's items grouped by section, in the sections' order: each group pages on its
 * own, rows move by drag (pointer or keyboard) within and across sections, and each row's status,
 * due day, assignees and labels change in place. A row's title opens the item's side sheet.
 */
export function SectionList({
  environment,
  companyId,
  service = listService,
}: {
  readonly environment: Environment;
  readonly companyId: number;
  readonly service?: ListService;
}) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const queryClient = useQueryClient();
  const editable = hasRole(environmentRole(environment), 'edit');
  const sections = useQuery({
    queryKey: pipelinesKey(environment.id),
    queryFn: () => sectionService.list(environment.id),
  });
  const labels = useLabels(environment.id);
  const people = usePeople(environment);
  const actions = useListActions({
    environmentId: environment.id,
    companyId,
    userId: user?.id ?? 0,
  });
  const [pending, setPending] = useState<{ row: CardPivot; items: PendingItems } | null>(null);
  const [concluding, setConcluding] = useState(false);
  const [moving, setMoving] = useState<CardPivot | null>(null);
  const [opened, setOpened] = useState<CardPivot | null>(null);
  const [creating, setCreating] = useState(false);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  if (sections.isPending) return <CentredSpinner />;
  if (sections.isError) {
    return (
      <div role="alert" className="flex flex-col items-center gap-3 p-8 text-sm">
        <p>{t('sections_load_failed')}</p>
        <Button variant="secondary" onClick={() => void sections.refetch()}>
          {t('try_again')}
        </Button>
      </div>
    );
  }
  const shown = boardSections(sections.data);

  const rowsOf = (sectionId: number): CardPivot[] =>
    loadedRows(
      queryClient.getQueryData<InfiniteData<SectionPage>>(
        sectionCardsKey(environment.id, sectionId),
      ),
    );

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const dragged = dragData(active.data.current);
    const target = dragData(over?.data.current);
    const row = dragged?.row;
    if (!row || !target) return;
    const toSectionId = target.kind === 'row' ? target.row?.pipeline_id : target.sectionId;
    if (toSectionId === undefined) return;
    const draggedId = rowDragId(row);
    const drop: DropTarget =
      target.kind !== 'row' || !target.row
        ? { kind: 'bottom' }
        : rowDragId(target.row) === draggedId
          ? { kind: 'self' }
          : { kind: 'item', itemId: rowDragId(target.row) };
    const column = rowsOf(toSectionId).map(rowDragId);
    const sameColumn = toSectionId === row.pipeline_id;
    const index = dropIndex({ column, draggedId, sameColumn, target: drop });
    if (index === null) {
      console.warn('Card not found in destination after drag');
      return;
    }
    if (sameColumn && column.indexOf(draggedId) === index) return;
    void actions.move(row, toSectionId, index);
  };

  const handlers: RowHandlers = {
    open: setOpened,
    askMove: setMoving,
    setStatus: (row, move) => {
      void actions.setStatus(row, move).then((result) => {
        if (result.outcome === 'pending') setPending({ row, items: result.pending });
      });
    },
    setDueDay: (row, day) => void actions.setDueDay(row, day),
    toggleAssignee: (row, person) => void actions.toggleAssignee(row, person),
    toggleLabel: (row, label) => void actions.toggleLabel(row, label),
    createLabel: (row, name) => void actions.addLabelByName(row, labels.data ?? [], name),
  };

  return (
    <div data-testid="section-list" className="flex h-full flex-col gap-3 overflow-y-auto p-4">
      {editable && (
        <div>
          <Button
            data-testid="new-item-button"
            onClick={() => {
              setCreating(true);
            }}
          >
            <Plus aria-hidden="true" className="size-4" />
            {t('create_new_task')}
          </Button>
        </div>
      )}
      <DndContext
        sensors={sensors}
        collisionDetection={closestCorners}
        onDragEnd={onDragEnd}
        accessibility={{
          screenReaderInstructions: { draggable: t('items_drag_instructions') },
        }}
      >
        {shown.map((section) => (
          <SectionGroup
            key={section.id}
            environmentId={environment.id}
            section={section}
            editable={editable}
            people={people}
            labels={labels.data ?? []}
            handlers={handlers}
            onCreate={(target, title) => void actions.create(target, title)}
            service={service}
          />
        ))}
      </DndContext>
      {shown.length === 0 && <p className="p-4 text-sm text-zinc-500">{t('sections_empty')}</p>}
      <PendingDialog
        pending={pending?.items ?? null}
        busy={concluding}
        onClose={() => {
          setPending(null);
        }}
        onConcludeAll={() => {
          if (!pending) return;
          setConcluding(true);
          void actions.concludeAllPending(pending.row.card_id).then((done) => {
            setConcluding(false);
            if (!done) return;
            setPending(null);
            void actions.setStatus(pending.row, 'complete').then((result) => {
              if (result.outcome === 'pending') {
                setPending({ row: pending.row, items: result.pending });
              }
            });
          });
        }}
      />
      {moving && (
        <MoveDialog
          row={moving}
          companyId={companyId}
          operations={actions.operations}
          onClose={() => {
            setMoving(null);
          }}
          service={service}
        />
      )}
      {creating && (
        <NewItemDialog
          environment={environment}
          sections={shown}
          companyId={companyId}
          people={people}
          onClose={() => {
            setCreating(false);
          }}
          onOpen={setOpened}
          operations={actions.operations}
          service={service}
        />
      )}
      {opened && (
        <OpenedItemSheet
          row={opened}
          environment={environment}
          editable={editable}
          people={people}
          labels={labels.data ?? []}
          handlers={handlers}
          onClose={() => {
            setOpened(null);
          }}
        />
      )}
    </div>
  );
}
