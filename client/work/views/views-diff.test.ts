import { describe, expect, it } from 'vitest';
import type { EnabledView } from './view-service';
import { isNoChange, tickedViews, viewsChange } from './views-diff';

const entry = (id: number, allViewId: number): EnabledView => ({ id, all_view_id: allViewId });

describe('saving the enabled views', () => {
  it.each([
    {
      what: 'nothing changed',
      stored: [entry(10, 1), entry(11, 2)],
      ticked: [2],
      enable: [],
      disable: [],
    },
    {
      what: 'two newly ticked',
      stored: [entry(10, 1)],
      ticked: [4, 2],
      enable: [2, 4],
      disable: [],
    },
    {
      what: 'one unticked, one ticked',
      stored: [entry(10, 1), entry(11, 2), entry(12, 3)],
      ticked: [3, 4],
      enable: [4],
      disable: [11],
    },
    {
      what: 'all unticked, kanban kept',
      stored: [entry(10, 1), entry(11, 2), entry(12, 3), entry(13, 4)],
      ticked: [],
      enable: [],
      disable: [11, 12, 13],
    },
    {
      what: 'a duplicated entry unticked',
      stored: [entry(10, 1), entry(11, 3), entry(14, 3)],
      ticked: [],
      enable: [],
      disable: [11, 14],
    },
    {
      what: 'a ticked kanban is not sent',
      stored: [],
      ticked: [1],
      enable: [],
      disable: [],
    },
  ])('$what', ({ stored, ticked, enable, disable }) => {
    const change = viewsChange(stored, new Set(ticked));
    expect(change).toEqual({ enable, disable });
    expect(isNoChange(change)).toBe(enable.length === 0 && disable.length === 0);
  });

  it('ticks only the optional views stored', () => {
    expect([...tickedViews([entry(1, 1), entry(2, 4), entry(3, 9)])]).toEqual([4]);
  });
});
