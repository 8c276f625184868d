import type { Announcements, UniqueIdentifier } from '@dnd-kit/core';
import type { TFunction } from 'i18next';
import type { Pipeline } from './section-types';

/** What screen readers hear while a column is dragged: its name and its place among the shown. */
export function sectionAnnouncements(
  shown: readonly Pick<Pipeline, 'id' | 'name'>[],
  t: TFunction,
): Announcements {
  const total = shown.length;
  const name = (id: UniqueIdentifier) =>
    shown.find((section) => section.id === Number(id))?.name ?? '';
  const position = (id: UniqueIdentifier) =>
    shown.findIndex((section) => section.id === Number(id)) + 1;
  return {
    onDragStart: ({ active }) =>
      t('sections_drag_start', { name: name(active.id), position: position(active.id), total }),
    onDragOver: ({ active, over }) =>
      over
        ? t('sections_drag_over', { name: name(active.id), position: position(over.id), total })
        : undefined,
    onDragEnd: ({ active, over }) =>
      over
        ? t('sections_drag_end', { name: name(active.id), position: position(over.id), total })
        : t('sections_drag_cancel', { name: name(active.id) }),
    onDragCancel: ({ active }) => t('sections_drag_cancel', { name: name(active.id) }),
  };
}
