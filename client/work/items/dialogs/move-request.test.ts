import { describe, expect, it } from 'vitest';
import { MOVE_NEEDS_TARGET, moveRequest } from './move-request';

const item = { id: 5, parent_card_id: null };
const options = { copy_data: true, copy_files: true };

describe('moveRequest', () => {
  it.each([
    {
      name: 'an item to a section',
      item,
      choice: { environmentId: 2, sectionId: 3, parentId: null },
      request: {
        kind: 'environment',
        path: '/card/move-environment',
        body: { card_id: 5, pipeline_id: 3, destination_environment_id: 2, options },
      },
    },
    {
      name: 'a subtask to a section',
      item: { id: 5, parent_card_id: 1 },
      choice: { environmentId: 2, sectionId: 3, parentId: 9 },
      request: {
        kind: 'environment',
        path: '/subtask/move-environment',
        body: { card_id: 5, pipeline_id: 3, destination_environment_id: 2, options },
      },
    },
    {
      name: 'under a new parent',
      item,
      choice: { environmentId: 2, sectionId: null, parentId: 9 },
      request: {
        kind: 'parent',
        path: '/task/move-subtask/5',
        body: { pipeline_id: null, parent_card_id: 9 },
      },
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
