import { describe, expect, it } from 'vitest';
import { MOVE_NEEDS_TARGET, moveRequest } from './move-request';

const item = { id: 5, parent_card_id: null };
const body = { card_id: 5, pipeline_id: 3, destination_environment_id: 2 };

describe('moveRequest', () => {
  it.each([
    {
      name: 'an item to a section',
      item,
      choice: { environmentId: 2, sectionId: 3, parentId: null },
      request: { kind: 'environment', subtask: false, body },
    },
    {
      name: 'a subtask to a section, the section winning over a parent',
      item: { id: 5, parent_card_id: 1 },
      choice: { environmentId: 2, sectionId: 3, parentId: 9 },
      request: { kind: 'environment', subtask: true, body },
    },
    {
      name: 'under a new parent, by its absolute id',
      item,
      choice: { environmentId: 2, sectionId: null, parentId: -9 },
      request: { kind: 'parent', id: 5, parentId: 9 },
    },
    {
      name: 'nothing chosen',
      item,
      choice: { environmentId: null, sectionId: null, parentId: null },
      request: { kind: 'warning', message: MOVE_NEEDS_TARGET },
    },
    {
      name: 'itself as parent',
      item,
      choice: { environmentId: null, sectionId: null, parentId: 5 },
      request: { kind: 'warning', message: MOVE_NEEDS_TARGET },
    },
  ])('$name', ({ item: moved, choice, request }) => {
    expect(moveRequest(moved, choice)).toEqual(request);
  });
});
