import { describe, expect, it } from 'vitest';
import { asEnvironment } from './environment-types';
import { environmentInAnswer } from './environment-service';

const record = { id: 7, uuid: 'u-7', name: 'Roadmap' };

describe('environment records', () => {
  it.each([
    ['id that is not a number', { ...record, id: 'x' }],
    ['null id', { ...record, id: null }],
    ['empty uuid', { ...record, uuid: ' ' }],
    ['name that is not text', { ...record, name: 12 }],
    ['no record', 'oops'],
  ])('drops a record with a %s', (_label, value) => {
    expect(asEnvironment(value)).toBeNull();
  });

  it.each([
    ['public', 'public'],
    ['private', 'private'],
    ['secret', 'private'],
    [undefined, 'private'],
  ])('visibility %j is kept as %s', (permission, expected) => {
    expect(asEnvironment({ ...record, permission })?.permission).toBe(expected);
  });

  it('takes the panel size from the record, then preferences, then permission, else sidebar', () => {
    const size = (extra: object) => asEnvironment({ ...record, ...extra })?.card_painel_size;
    expect(
      size({ card_painel_size: 'full', user_preferences: { card_painel_size: 'modal' } }),
    ).toBe('full');
    expect(size({ user_preferences: { card_painel_size: 'modal' } })).toBe('modal');
    expect(size({ user_permission: { card_painel_size: 'full' } })).toBe('full');
    expect(size({ card_painel_size: 'huge' })).toBe('sidebar');
    expect(asEnvironment({ ...record, annex_grid_size: 'XL' })?.annex_grid_size).toBeNull();
  });

  it.each([
    ['an array', [record]],
    ['a list under environment', { environment: [record] }],
    ['a record under environment', { environment: record }],
    ['a bare record', record],
  ])('reads the environment from %s', (_label, body) => {
    expect(environmentInAnswer(body).environment?.uuid).toBe('u-7');
  });

  it('takes the breadcrumb given beside the environment', () => {
    const answer = environmentInAnswer({
      environment: record,
      breadcrumb: [{ id: 3, name: 'Marketing', type: 'FOLDER' }],
    });
    expect(answer.environment?.breadcrumb).toEqual([{ id: 3, name: 'Marketing', type: 'FOLDER' }]);
  });
});
