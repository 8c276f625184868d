import { describe, expect, it } from 'vitest';
import { parseHealth } from './health-service';

describe('parseHealth', () => {
  it('accepts the service answer', () => {
    expect(parseHealth({ status: 'ok', name: 'tovu-service', version: '1.0.34' })).toEqual({
      status: 'ok',
      name: 'tovu-service',
      version: '1.0.34',
    });
  });

  it.each([
    ['null', null],
    ['a string', '<!doctype html>'],
    ['a status other than ok', { status: 'degraded', name: 'tovu-service', version: '1.0.34' }],
    ['a missing version', { status: 'ok', name: 'tovu-service' }],
    ['a numeric version', { status: 'ok', name: 'tovu-service', version: 1 }],
  ])('refuses %s', (_label, data) => {
    expect(() => parseHealth(data)).toThrow();
  });
});
