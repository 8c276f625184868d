import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { EyeOff, GripVertical, MoreHorizontal, Trash2 } from 'lucide-react';
import type { CSSProperties, HTMLAttributes, ReactNode, Ref } from 'react';
import { useTranslation } from 'react-i18next';
import { EnvironmentIcon } from '../environments/EnvironmentIcon';
import { IconPopover } from '../environments/IconPopover';
import type { Pipeline } from './section-types';
import { isPlaceholder } from './use-board-sections';

/** What a column's header may change; absent for users who only see the board. */
export interface SectionActions {
  readonly rename: (section: Pipeline, name: string) => void;
  readonly setColor: (section: Pipeline, color: string) => void;
  readonly setEmoji: (section: Pipeline, emoji: string) => void;
  readonly hide: (section: Pipeline) => void;
  readonly askDelete: (section: Pipeline) => void;
}

interface ColumnFrameProps {
  readonly section: Pipeline;
  readonly header: ReactNode;
  readonly nodeRef?: Ref<HTMLLIElement>;
  readonly style?: CSSProperties;
}

const MENU_ITEM =
  'flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-zinc-100 dark:data-[highlighted]:bg-zinc-800';

function ColumnFrame({ section, header, nodeRef, style }: ColumnFrameProps) {
  return (
    <li
      ref={nodeRef}
      style={style}
      data-testid="section-column"
      data-section-id={section.id}
      data-pending={isPlaceholder(section) ? 'true' : undefined}
      className="flex max-h-full w-72 shrink-0 flex-col rounded-xl bg-zinc-100 dark:bg-zinc-800/60"
    >
      <div
        className="flex items-center gap-1.5 rounded-t-xl border-t-4 px-2 py-2"
        style={{ borderTopColor: section.color || '#a1a1aa' }}
      >
        {header}
      </div>
      {/* The items of the section take this space. */}
      <div className="min-h-24 flex-1" />
    </li>
  );
}

/** A column as users below full access see it: its icon and its name. */
export function ReadOnlySectionColumn({ section }: { readonly section: Pipeline }) {
  return (
    <ColumnFrame
      section={section}
      header={
        <>
          <EnvironmentIcon photo={section.photo} color={section.color} />
          <h2 className="min-w-0 flex-1 truncate px-1 text-sm font-semibold">{section.name}</h2>
        </>
      }
    />
  );
}

/** A column that can be dragged by its handle, renamed, recoloured, hidden and deleted. */
export function EditableSectionColumn({
  section,
  actions,
}: {
  readonly section: Pipeline;
  readonly actions: SectionActions;
}) {
  const { t } = useTranslation();
  const pending = isPlaceholder(section);
  const {
    attributes,
    listeners,
    setNodeRef,
    setActivatorNodeRef,
    transform,
    transition,
    isDragging,
  } = useSortable({ id: section.id, disabled: pending });
  const style: CSSProperties = {
    transform: CSS.Translate.toString(transform),
    transition,
    opacity: isDragging ? 0.6 : undefined,
  };
  const handle: HTMLAttributes<HTMLButtonElement> = { ...attributes, ...listeners };

  return (
    <ColumnFrame
      section={section}
      nodeRef={setNodeRef}
      style={style}
      header={
        <>
          <button
            type="button"
            ref={setActivatorNodeRef}
            {...handle}
            aria-label={t('sections_move_column', { name: section.name })}
            disabled={pending}
            className="cursor-grab rounded p-0.5 text-zinc-400 hover:text-zinc-700 focus-visible:outline-2 focus-visible:outline-brand disabled:cursor-default dark:hover:text-zinc-200"
          >
            <GripVertical className="size-4" aria-hidden="true" />
          </button>
          {pending ? (
            <EnvironmentIcon photo={section.photo} color={section.color} />
          ) : (
            <IconPopover
              label={t('sections_column_icon', { name: section.name })}
              color={section.color}
              emoji={section.photo}
              onColor={(color) => {
                actions.setColor(section, color);
              }}
              onEmoji={(emoji) => {
                actions.setEmoji(section, emoji);
              }}
            />
          )}
          <input
            key={`${String(section.id)}-${section.name}`}
            aria-label={t('sections_column_name')}
            defaultValue={section.name}
            readOnly={pending}
            onBlur={(event) => {
              const name = event.target.value.trim();
              if (name === '') event.target.value = section.name;
              else if (name !== section.name) actions.rename(section, name);
            }}
            onKeyDown={(event) => {
              if (event.key === 'Enter') event.currentTarget.blur();
              if (event.key === 'Escape') {
                event.currentTarget.value = section.name;
                event.currentTarget.blur();
              }
            }}
            className="min-w-0 flex-1 rounded-md border border-transparent bg-transparent px-1 py-0.5 text-sm font-semibold outline-none hover:border-zinc-300 focus:border-brand focus:bg-white focus:ring-2 focus:ring-brand/30 dark:focus:bg-zinc-900"
          />
          <DropdownMenu.Root>
            <DropdownMenu.Trigger
              aria-label={t('sections_column_actions', { name: section.name })}
              disabled={pending}
              className="rounded p-1 text-zinc-500 hover:bg-zinc-200 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-700"
            >
              <MoreHorizontal className="size-4" aria-hidden="true" />
            </DropdownMenu.Trigger>
            <DropdownMenu.Portal>
              <DropdownMenu.Content
                align="end"
                sideOffset={4}
                className="z-50 min-w-44 rounded-lg bg-white p-1 shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
              >
                <DropdownMenu.Item
                  className={MENU_ITEM}
                  onSelect={() => {
                    actions.hide(section);
                  }}
                >
                  <EyeOff className="size-4" aria-hidden="true" />
                  {t('sections_hide_column')}
                </DropdownMenu.Item>
                <DropdownMenu.Item
                  className={`${MENU_ITEM} text-red-700`}
                  onSelect={() => {
                    actions.askDelete(section);
                  }}
                >
                  <Trash2 className="size-4" aria-hidden="true" />
                  {t('sections_delete_column')}
                </DropdownMenu.Item>
              </DropdownMenu.Content>
            </DropdownMenu.Portal>
          </DropdownMenu.Root>
        </>
      }
    />
  );
}
