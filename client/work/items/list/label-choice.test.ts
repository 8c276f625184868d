import { describe, expect, it } from 'vitest';
import { labelChoice, labelTextColor } from './label-choice';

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

describe('labelTextColor', () => {
  it.each([
    { background: '#d32f2f', text: '#ffffff' },
    { background: '#303f9f', text: '#ffffff' },
    { background: '#f9a825', text: '#18181b' },
    { background: '#fff', text: '#18181b' },
    { background: '#388e3c', text: '#18181b' },
    { background: 'not a colour', text: '#ffffff' },
  ])('$background → $text', ({ background, text }) => {
    expect(labelTextColor(background)).toBe(text);
  });
});
