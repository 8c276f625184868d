import { describe, expect, it } from 'vitest';
import { newPasswordProblem } from './PasswordFields';

describe('a new password (forgotten password and reset by link)', () => {
  it.each([
    ['abcdefg1', 'abcdefg1', null],
    ['seis66', 'seis66', 'password_min_length'],
    ['abcdefgh', 'abcdefgh', 'password_min_length'],
    ['12345678', '12345678', 'password_min_length'],
    ['abcdefg1', 'abcdefg2', 'passwords_mismatch'],
  ])('%j confirmed as %j → %j', (password, confirm, expected) => {
    expect(newPasswordProblem(password, confirm)).toBe(expected);
  });
});
