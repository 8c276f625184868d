import { describe, expect, it } from 'vitest';
import { newPasswordProblem } from './PasswordFields';

describe('a new password (forgotten password and reset by link)', () => {
  it.each([
    ['abcdefg1', 'abcdefg1', null],
    ['seis66', 'seis66', 'error_password_requirements'],
    ['abcdefgh', 'abcdefgh', 'error_password_requirements'],
    ['12345678', '12345678', 'error_password_requirements'],
    ['abcdefg1', 'abcdefg2', 'passwords_mismatch'],
  ])('%j confirmed as %j → %j', (password, confirm, expected) => {
    expect(newPasswordProblem(password, confirm)).toBe(expected);
  });
});
