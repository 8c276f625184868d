import { describe, expect, it } from 'vitest';
import type { SidebarStyle } from '../folders/folder-types';
import { environment, folder } from './sidebar-fixtures';
import { dropBand, planDrop, type DragItem, type DropBand, type DropTarget } from './sidebar-drop';
import { orderSidebar } from './sidebar-order';

/*
 * Root folders F1 (sub-folders S4 with E41, and S5; environments E11, E12, E13), F2 (E21) and F3
 * (empty); root environments R1, R2, R3. F2 and F3 still carry bare-number entries.
 */
const style: SidebarStyle = {
  folder_1: {
    position: 0,
    is_open: false,
    sort: { folder_4: 0, folder_5: 1, ambiente_11: 0, ambiente_12: 1, ambiente_13: 2 },
  },
  folder_2: 1,
  folder_3: 2,
  ambiente_91: 0,
  ambiente_92: 1,
  ambiente_93: 2,
};
const answer = {
  folders: [
    folder(
      1,
      [environment(11), environment(12), environment(13)],
      [folder(4, [environment(41)]), folder(5)],
    ),
    folder(2, [environment(21)]),
    folder(3),
  ],
  environments: [environment(91), environment(92), environment(93)],
  sidebar_style: style,
};
const tree = orderSidebar(answer);

const f = (id: number): DragItem => ({ kind: 'folder', id });
const e = (id: number): DragItem => ({ kind: 'environment', id });
const dropzone: DropTarget = { kind: 'root-dropzone' };

function drop(
  source: DragItem,
  target: DropTarget,
  band: DropBand = 'before',
  open: Record<number, boolean> = {},
) {
  return planDrop({ tree, style, source, target, band, currentOpen: (id) => open[id] });
}

describe('the bands of a row', () => {
  it.each([
    ['folder', 0, 'before'],
    ['folder', 0.24, 'before'],
    ['folder', 0.25, 'into'],
    ['folder', 0.5, 'into'],
    ['folder', 0.75, 'into'],
    ['folder', 0.76, 'after'],
    ['folder', 1, 'after'],
    ['environment', 0.3, 'before'],
    ['environment', 0.49, 'before'],
    ['environment', 0.5, 'after'],
    ['environment', 0.7, 'after'],
  ] as const)('a %s row at %f of its height is %s', (kind, fraction, band) => {
    expect(dropBand(kind, fraction)).toBe(band);
  });
});

describe('dropping in the sidebar', () => {
  it.each([
    ['an environment on itself', e(12), e(12)],
    ['a folder on itself', f(4), f(4)],
    ['a root folder on a root environment', f(1), e(92)],
    ['an unknown environment', e(77), e(11)],
    ['on an unknown folder', f(4), f(77)],
  ] as const)('%s does nothing', (_case, source, target) => {
    expect(drop(source, target)).toEqual({ kind: 'none' });
  });

  it.each([
    ['down: F1 on F3', f(1), f(3), 'before', [2, 3, 1]],
    ['up: F3 on F1, even in the middle band', f(3), f(1), 'into', [3, 1, 2]],
  ] as const)('reorders the root folders, %s', (_case, source, target, band, order) => {
    const outcome = drop(source, target, band, { 3: true });
    expect(outcome.kind).toBe('layout');
    if (outcome.kind !== 'layout') return;
    const positions = order.map((id) => outcome.style[`folder_${String(id)}`]);
    expect(positions.map((entry) => (entry as { position: number }).position)).toEqual([0, 1, 2]);
    // F1 keeps its sort and its stored state; F3 takes the shown one; F2 had none: closed.
    expect(outcome.style.folder_1).toMatchObject({ is_open: false, sort: { ambiente_13: 2 } });
    expect(outcome.style.folder_3).toMatchObject({ is_open: true, sort: {} });
    expect(outcome.style.folder_2).toMatchObject({ is_open: false, sort: {} });
  });

  it('reorders the root environments', () => {
    const outcome = drop(e(93), e(91));
    expect(outcome).toEqual({
      kind: 'layout',
      style: { ...style, ambiente_93: 0, ambiente_91: 1, ambiente_92: 2 },
    });
  });

  it.each([
    ['no state anywhere: open', {}, {}, true],
    ['the stored state', { is_open: false }, {}, false],
    ['the shown state first', { is_open: false }, { 1: true }, true],
  ] as const)(
    'reorders the environments of one folder, renumbering its sort (%s)',
    (_case, stored, open, isOpen) => {
      const own: SidebarStyle = {
        ...style,
        folder_1: { position: 0, ...stored, sort: { folder_4: 0, ambiente_11: 5, ambiente_12: 9 } },
      };
      const outcome = planDrop({
        tree: orderSidebar({ ...answer, sidebar_style: own }),
        style: own,
        source: e(13),
        target: e(11),
        band: 'after',
        currentOpen: (id) => (open as Record<number, boolean>)[id],
      });
      expect(outcome).toEqual({
        kind: 'layout',
        style: {
          ...own,
          folder_1: {
            position: 0,
            is_open: isOpen,
            sort: { folder_4: 0, ambiente_13: 0, ambiente_11: 1, ambiente_12: 2 },
          },
        },
      });
    },
  );

  it.each([
    ['on a folder header: the last of that folder', e(91), f(2), 2, 1],
    ['on its own folder header: the last there', e(11), f(1), 1, 2],
    ['on a sub-folder header: the last of that sub-folder', e(12), f(4), 4, 1],
    ['on an environment of another folder: at its index', e(21), e(12), 1, 1],
    ['from a folder onto a root environment: at its index', e(11), e(92), null, 1],
    ['from a folder onto the root zone: last at the root', e(11), dropzone, null, 3],
    ['from a sub-folder onto a folder environment', e(41), e(13), 1, 2],
  ] as const)('files an environment %s', (_case, source, target, folderId, position) => {
    expect(drop(source, target)).toEqual({
      kind: 'file',
      environmentId: source.id,
      targetFolderId: folderId,
      position,
    });
  });

  it.each([
    [
      'before a sub-folder (top quarter)',
      f(5),
      f(4),
      'before',
      { folder_5: 0, folder_4: 1, ambiente_11: 2, ambiente_12: 3, ambiente_13: 4 },
    ],
    [
      'after a sub-folder (bottom quarter)',
      f(4),
      f(5),
      'after',
      { folder_5: 0, folder_4: 1, ambiente_11: 2, ambiente_12: 3, ambiente_13: 4 },
    ],
    [
      'after an environment of the folder',
      f(4),
      e(11),
      'after',
      { folder_5: 0, ambiente_11: 1, folder_4: 2, ambiente_12: 3, ambiente_13: 4 },
    ],
  ] as const)('moves a sub-folder %s within its folder', (_case, source, target, band, sort) => {
    const outcome = drop(source, target, band);
    expect(outcome.kind).toBe('layout');
    if (outcome.kind !== 'layout') return;
    expect(outcome.style.folder_1).toEqual({ position: 0, is_open: false, sort });
    // Bare-number root folders become objects.
    expect(outcome.style.folder_2).toEqual({ is_open: true, position: 1, sort: {} });
    expect(outcome.style.folder_3).toEqual({ is_open: true, position: 2, sort: {} });
  });

  it('puts a folder first into a sub-folder from the middle band, creating its entry', () => {
    const outcome = drop(f(5), f(4), 'into');
    expect(outcome.kind).toBe('layout');
    if (outcome.kind !== 'layout') return;
    expect(outcome.style.folder_4).toEqual({
      is_open: true,
      sort: { folder_5: 0, ambiente_41: 1 },
    });
    expect(outcome.style.folder_1).toEqual({
      position: 0,
      is_open: false,
      sort: { folder_4: 0, ambiente_11: 0, ambiente_12: 1, ambiente_13: 2 },
    });
  });

  it('takes a root folder out of the root list when it goes before a sub-folder', () => {
    const outcome = drop(f(2), f(4), 'before');
    expect(outcome.kind).toBe('layout');
    if (outcome.kind !== 'layout') return;
    // Its bare-number entry was only a root position: it is gone.
    expect(outcome.style.folder_2).toBeUndefined();
    expect(outcome.style.folder_1).toMatchObject({
      sort: { folder_2: 0, folder_4: 1, folder_5: 2, ambiente_11: 3, ambiente_12: 4 },
    });
    expect(outcome.style.folder_3).toEqual({ is_open: true, position: 2, sort: {} });
  });

  it.each([
    [
      'onto the root zone: last at the root',
      dropzone,
      'before',
      { f1: 0, f2: 1, f3: 2, r1: 3, r2: 4, r3: 5, moved: 6 },
    ],
    [
      'after a root environment',
      e(92),
      'after',
      { f1: 0, f2: 1, f3: 2, r1: 3, r2: 4, r3: 6, moved: 5 },
    ],
    [
      'before a root folder reached from inside a folder',
      f(2),
      'before',
      { f1: 0, f2: 2, f3: 3, r1: 4, r2: 5, r3: 6, moved: 1 },
    ],
  ] as const)('places a sub-folder in the root list %s', (_case, target, band, at) => {
    const outcome = drop(f(4), target, band);
    expect(outcome.kind).toBe('layout');
    if (outcome.kind !== 'layout') return;
    const s = outcome.style;
    expect(s.folder_1).toEqual({
      position: at.f1,
      is_open: false,
      sort: { folder_5: 1, ambiente_11: 0, ambiente_12: 1, ambiente_13: 2 },
    });
    expect(s.folder_2).toEqual({ is_open: true, position: at.f2, sort: {} });
    expect(s.folder_3).toEqual({ is_open: true, position: at.f3, sort: {} });
    expect([s.ambiente_91, s.ambiente_92, s.ambiente_93]).toEqual([at.r1, at.r2, at.r3]);
    expect(s.folder_4).toEqual({ is_open: true, position: at.moved, sort: {} });
  });

  it("keeps a moved folder's own open state and sort", () => {
    const own: SidebarStyle = { ...style, folder_4: { is_open: false, sort: { ambiente_41: 0 } } };
    const outcome = planDrop({
      tree: orderSidebar({ ...answer, sidebar_style: own }),
      style: own,
      source: f(4),
      target: dropzone,
      band: 'before',
      currentOpen: () => undefined,
    });
    expect(outcome.kind === 'layout' && outcome.style.folder_4).toEqual({
      is_open: false,
      sort: { ambiente_41: 0 },
      position: 6,
    });
  });
});
