import { describe, expect, it } from 'vitest';
import { newSectionErrors } from './section-form';

describe('the new-column form', () => {
  const NAME = 'Digite o nome da coluna!';
  const ICON = 'Selecione uma cor ou um emoji!';
  it.each([
    ['a name and a colour', { name: 'Fazendo', color: '#2563eb', photo: '' }, {}],
    ['a name and an emoji', { name: 'Fazendo', color: '', photo: '🚀' }, {}],
    ['no name', { name: '', color: '#2563eb', photo: '' }, { name: NAME }],
    ['a name of blanks', { name: '   ', color: '', photo: '🚀' }, { name: NAME }],
    ['no colour nor emoji', { name: 'Fazendo', color: '', photo: '' }, { icon: ICON }],
    ['nothing', { name: '', color: '', photo: '' }, { name: NAME, icon: ICON }],
  ])('with %s', (_case, value, errors) => {
    expect(newSectionErrors(value)).toEqual(errors);
  });
});
