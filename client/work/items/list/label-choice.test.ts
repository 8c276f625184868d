import { describe, expect, it } from 'vitest';
import { labelChoice } from './label-choice';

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
