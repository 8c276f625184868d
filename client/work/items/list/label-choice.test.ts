import { describe, expect, it } from 'vitest';
import { LABEL_COLORS, labelChoice, randomLabelColor } from './label-choice';

const labels = [
  { id: 1, name: 'Urgente' },
  { id: 2, name: 'Cliente VIP' },
];

describe('labelChoice', () => {
  it.each([
    { typed: 'urgente', result: { kind: 'existing', label: labels[0] } },
    { typed: '  CLIENTE vip ', result: { kind: 'existing', label: labels[1] } },
    { typed: ' Novo ', result: { kind: 'new', name: 'Novo' } },
    { typed: 'Cliente', result: { kind: 'new', name: 'Cliente' } },
    { typed: '   ', result: { kind: 'none' } },
  ])('"$typed"', ({ typed, result }) => {
    expect(labelChoice(labels, typed)).toEqual(result);
  });
});

describe('randomLabelColor', () => {
  it.each([
    { draw: 0, color: '#d32f2f' },
    { draw: 0.5, color: '#1976d2' },
    { draw: 0.9999, color: '#c2185b' },
    { draw: 1, color: '#c2185b' },
  ])('$draw → $color', ({ draw, color }) => {
    expect(randomLabelColor(() => draw)).toBe(color);
    expect(LABEL_COLORS).toContain(randomLabelColor());
  });
});
