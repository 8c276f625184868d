import { describe, expect, it } from 'vitest';
import {
  asCard,
  asCardPivot,
  asSectionPage,
  buildPlaceholder,
  cardStatus,
  displayTitle,
  isPlaceholder,
  isRealUuid,
  localMoment,
  matchPriority,
  placeholderId,
  PRIORITY_STYLES,
  randomLabelColor,
  STATUS_STYLES,
} from './card-types';

const REAL_UUID = '0b7f5e4e-8f55-4b7e-9f63-2f3a1c9d4e11';

describe('priority', () => {
  it.each([
    ['Urgente', 'Urgente'],
    ['urgent', 'Urgente'],
    ['ALTA', 'Alta'],
    ['High', 'Alta'],
    ['Média', 'Média'],
    ['media', 'Média'],
    ['MÉDIA', 'Média'],
    ['medium', 'Média'],
    [' baixa ', 'Baixa'],
    ['low', 'Baixa'],
    ['none', null],
    ['', null],
    [null, null],
    [3, null],
  ])('%j → %j', (text, expected) => {
    expect(matchPriority(text)).toBe(expected);
  });

  it.each([
    ['Urgente', '#6366f1', 'Urgent'],
    ['Alta', '#ef4444', 'High'],
    ['Média', '#eab308', 'Medium'],
    ['Baixa', '#22c55e', 'Low'],
  ] as const)('%s is %s and named %s', (priority, color, name) => {
    expect(PRIORITY_STYLES[priority]).toEqual({ color, name });
  });
});

describe('status from the two timestamps', () => {
  const at = '2026-12-17 10:00:00';
  it.each([
    [{ date_conclusion: at, progress: null }, 'completed', '#22c55e', 'completed_text'],
    [{ date_conclusion: at, progress: at }, 'completed', '#22c55e', 'completed_text'],
    [{ date_conclusion: null, progress: at }, 'in_progress', '#3b82f6', 'in_progress'],
    [{ date_conclusion: null, progress: null }, 'pending', '#9ca3af', 'pending_item'],
  ] as const)('%j is %s', (card, status, color, labelKey) => {
    expect(cardStatus(card)).toBe(status);
    expect(STATUS_STYLES[cardStatus(card)]).toEqual({ color, labelKey });
  });
});

describe('placeholders and ids', () => {
  it.each([
    [{ id: 12, uuid: REAL_UUID }, false],
    [{ id: 0.42, uuid: REAL_UUID }, true],
    [{ id: -0.42 }, true],
    [{ id: 12, uuid: 'temp-0.42' }, true],
    [{ id: 12, uuid: REAL_UUID, client_key: 'ck-0.42' }, true],
    [{ id: '12', uuid: REAL_UUID }, false],
    [{ id: 'abc' }, true],
  ])('%j placeholder: %s', (item, expected) => {
    expect(isPlaceholder(item)).toBe(expected);
  });

  it.each([
    [REAL_UUID, true],
    ['temp-0.123456789012345678901234567', false],
    ['abcdefabcdefabcdefabcdefabcdefabcdef', false],
    ['a-b', false],
    [12, false],
  ])('uuid %j real: %s', (uuid, expected) => {
    expect(isRealUuid(uuid)).toBe(expected);
  });

  it('never draws an integer id, and a negative one for list rows', () => {
    const draws = [0, 0, 0.25];
    const random = () => draws.shift() ?? 0.5;
    expect(placeholderId(random)).toBe(0.25);
    expect(placeholderId(() => 0.75, true)).toBe(-0.75);
  });

  it('builds a pending placeholder placement for the section', () => {
    const pivot = buildPlaceholder({
      title: 'Nova',
      environmentId: 4,
      sectionId: 9,
      userId: 7,
      id: 0.5,
      now: new Date(2026, 11, 17, 8, 5, 3),
    });
    expect(pivot).toMatchObject({
      id: 0.5,
      card_id: 0.5,
      card_pivot_id: 0.5,
      pipeline_id: 9,
      sort_card: 0,
      environment_id: 4,
      client_key: 'ck-0.5',
      card: {
        id: 0.5,
        uuid: 'temp-0.5',
        title: 'Nova',
        responsable: [],
        label_cards_active: [],
        inputs: [],
        subtasks_count: 0,
        comments_count: 0,
        created_at: '2026-12-17 08:05:03',
        card_pivots: [{ id: 0.5, pipeline_id: 9, environment: { id: 4 } }],
      },
    });
    expect(cardStatus(pivot.card)).toBe('pending');
    expect(isPlaceholder(pivot.card)).toBe(true);
  });
});

describe('normalisers', () => {
  it.each([
    ['', '(Sem título)'],
    ['   ', '(Sem título)'],
    ['Relatório', 'Relatório'],
  ])('title %j shows %j', (title, shown) => {
    expect(displayTitle(asCard({ id: 1, title }))).toBe(shown);
  });

  it.each([
    [{ id: 1, annexes_count: 3 }, 3],
    [{ id: 1, attachments_count: 2, annexes_count: 3 }, 2],
    [{ id: 1 }, 0],
    [{ id: 1, annexes_count: '4' }, 4],
    [{ id: 1, annexes_count: -1 }, 0],
  ])('attachments of %j: %i', (raw, expected) => {
    expect(asCard(raw)?.attachments_count).toBe(expected);
  });

  it('normalises an item record', () => {
    const card = asCard({
      id: '5',
      uuid: REAL_UUID,
      priority: 'high',
      checklist: true,
      parent_card_id: -3,
      responsable: [{ user: { id: 2, name: 'Bia' } }, { user: { name: 'no id' } }],
      label_cards_active: [
        { id: 8, label_card_id: 4, label_card: { id: 4, name: 'X', color: '#fff' } },
      ],
      visibility: { restricted: 1, allowed_user_ids: [3, 'x', 4] },
      card_pivots: [{ id: 11, pipeline_id: 9, environment: { id: 4, name: 'E' } }],
    });
    expect(card).toMatchObject({
      id: 5,
      priority: 'Alta',
      checklist: 1,
      parent_card_id: 3,
      responsable: [{ user: { id: 2, name: 'Bia' } }],
      label_cards_active: [{ id: 8, label_card_id: 4, label_card: { name: 'X' } }],
      visibility: { restricted: true, allowed_user_ids: [3, 4] },
      card_pivots_filtered: [{ id: 11, pipeline_id: 9 }],
    });
    expect(asCard({ title: 'no id' })).toBeNull();
    expect(asCard('x')).toBeNull();
  });

  it('reads a page of placements and a bare item as its first placement', () => {
    const page = asSectionPage({
      card_pivot: {
        data: [
          { id: 21, card_id: 5, pipeline_id: 9, sort_card: 2, card: { id: 5, title: 'A' } },
          { id: 6, card_pivots_filtered: [{ id: 22, pipeline_id: 9, environment: { id: 4 } }] },
          'junk',
        ],
        total: 7,
        current_page: 1,
        last_page: 4,
        per_page: 2,
      },
    });
    expect(page.total).toBe(7);
    expect(
      page.data.map((pivot) => [pivot.card_pivot_id, pivot.card_id, pivot.pipeline_id]),
    ).toEqual([
      [21, 5, 9],
      [22, 6, 9],
    ]);
    expect(asCardPivot({ card_id: 5, card: 'x' })).toBeNull();
  });

  it('writes moments in the local form the service stores', () => {
    expect(localMoment(new Date(2026, 0, 2, 3, 4, 5))).toBe('2026-01-02 03:04:05');
  });

  it('draws label colours from the eight', () => {
    expect(randomLabelColor(() => 0)).toBe('#d32f2f');
    expect(randomLabelColor(() => 0.999)).toBe('#c2185b');
  });
});
