import { describe, expect, it } from 'vitest';
import {
  addPresenceMember,
  membersFromSnapshot,
  presenceMember,
  removePresenceMember,
} from './presence-list';

const ana = { id: '1', name: 'Ana', status: 'online' };
const bia = { id: '2', name: 'Bia', status: 'absent', away_type: 'manual' };

describe('the company presence list', () => {
  it('is built from the subscription’s member table', () => {
    expect(
      membersFromSnapshot({
        members: {
          '1': { name: 'Ana', status: 'online' },
          '2': { name: 'Bia', status: 'absent', away_type: 'manual' },
        },
        count: 2,
      }),
    ).toEqual([ana, bia]);
    expect(membersFromSnapshot(null)).toEqual([]);
  });

  it('takes a member’s id from the protocol even when its info has one', () => {
    expect(presenceMember({ id: 5, info: { id: 'spoof', name: 'Eva' } })).toEqual({
      id: '5',
      name: 'Eva',
    });
    expect(presenceMember({ info: { name: 'no id' } })).toBeNull();
  });

  it.each([
    ['adds a new member at the end', [ana], 'add', bia, [ana, bia]],
    ['does not add a member twice', [ana, bia], 'add', { id: '2', name: 'Bia again' }, [ana, bia]],
    ['removes a member by id', [ana, bia], 'remove', { id: '1' }, [bia]],
    ['ignores the removal of an absent member', [ana], 'remove', { id: '9' }, [ana]],
    ['ignores an unreadable member', [ana], 'add', null, [ana]],
  ] as const)('%s', (_case, list, operation, member, expected) => {
    const next =
      operation === 'add' ? addPresenceMember(list, member) : removePresenceMember(list, member);
    expect(next).toEqual(expected);
  });

  it('keeps the same list when nothing changes, so that screens do not re-render', () => {
    const list = [ana];
    expect(addPresenceMember(list, { id: '1' })).toBe(list);
    expect(removePresenceMember(list, { id: '3' })).toBe(list);
  });
});
