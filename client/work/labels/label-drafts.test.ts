import { describe, expect, it } from 'vitest';
import type { Label } from './label-service';
import { draftsOf, hasBlankStoredName, labelChanges, type LabelDraft } from './label-drafts';

const stored: Label[] = [
  { id: 2, name: 'Urgente', color: '#e11d48', environment_id: 9, sort: 2 },
  { id: 1, name: 'Cliente', color: '#2563eb', environment_id: 9, sort: 1 },
];
const fresh = (key: string, name: string, color = '#16a34a'): LabelDraft => ({
  key,
  id: null,
  name,
  color,
});

describe('saving the labels', () => {
  it('lists the stored labels by their order', () => {
    expect(draftsOf(stored).map((draft) => draft.name)).toEqual(['Cliente', 'Urgente']);
  });

  it.each([
    { what: 'nothing changed', drafts: draftsOf(stored), create: [], update: [] },
    {
      what: 'one renamed (trimmed), one recoloured',
      drafts: draftsOf(stored).map((draft) =>
        draft.id === 1 ? { ...draft, name: ' Clientes ' } : { ...draft, color: '#000000' },
      ),
      create: [],
      update: [
        { id: 1, name: 'Clientes', color: '#2563eb' },
        { id: 2, name: 'Urgente', color: '#000000' },
      ],
    },
    {
      what: 'only surrounding blanks added: unchanged',
      drafts: draftsOf(stored).map((draft) => ({ ...draft, name: `${draft.name} ` })),
      create: [],
      update: [],
    },
    {
      what: 'two new, one blank new left out',
      drafts: [...draftsOf(stored), fresh('a', ' Interno '), fresh('b', '  '), fresh('c', 'VIP')],
      create: [
        { name: 'Interno', color: '#16a34a' },
        { name: 'VIP', color: '#16a34a' },
      ],
      update: [],
    },
  ])('$what', ({ drafts, create, update }) => {
    expect(labelChanges(stored, drafts)).toEqual({ create, update });
  });

  it.each([
    { drafts: draftsOf(stored), blank: false },
    { drafts: [...draftsOf(stored), fresh('a', '')], blank: false },
    { drafts: draftsOf(stored).map((draft) => ({ ...draft, name: ' ' })), blank: true },
  ])('a stored label emptied blocks saving: $blank', ({ drafts, blank }) => {
    expect(hasBlankStoredName(drafts)).toBe(blank);
  });
});
