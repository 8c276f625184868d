import { describe, expect, it } from 'vitest';
import {
  invitedPasswordProblem,
  isAcceptedSignUpPassword,
  isValidEmail,
  isValidPhone,
  openSignUpErrors,
} from './validation';

describe('sign-up by invitation password', () => {
  it.each([
    ['abcdefgh', 'error_password_contain'],
    ['abcd', 'error_password_quantity'],
    ['12345678', 'error_password_contain'],
    ['abcdefg1', null],
    ['ãbcdefg1', null],
  ])('%j → %j', (password, expected) => {
    expect(invitedPasswordProblem(password)).toBe(expected);
  });
});

describe('open sign-up rules', () => {
  it.each([
    ['abcdefg1', true],
    ['abcdefgh', false],
    ['abc1', false],
  ])('password %j accepted: %s', (password, expected) => {
    expect(isAcceptedSignUpPassword(password)).toBe(expected);
  });

  it.each([
    ['+55 11 98765-4321', true],
    ['+5511987654321', true],
    ['+0511987654321', false],
    ['5511987654321', false],
    ['+1', false],
    ['+1234567890123456', false],
  ])('phone %j valid: %s', (phone, expected) => {
    expect(isValidPhone(phone)).toBe(expected);
  });

  it.each([
    ['ana@example.com', true],
    ['ana@example', false],
    ['ana example.com', false],
  ])('e-mail %j valid: %s', (email, expected) => {
    expect(isValidEmail(email)).toBe(expected);
  });

  const valid = {
    name: 'Ana',
    email: 'ana@example.com',
    phone: '+55 11 98765-4321',
    password: 'segredo123',
    confirm: 'segredo123',
    terms: true,
  };

  it.each([
    [{}, {}],
    [{ name: ' ' }, { name: 'error_name_required' }],
    [{ email: 'x' }, { email: 'error_email_invalid' }],
    [{ phone: '+55 ' }, { phone: 'error_phone_required' }],
    [{ phone: '' }, { phone: 'error_phone_required' }],
    [{ phone: '0800 123 4567' }, { phone: 'error_phone_invalid' }],
    [{ password: 'short1', confirm: 'short1' }, { password: 'error_password_requirements' }],
    [{ confirm: '' }, { confirm: 'error_confirm_password_required' }],
    [{ confirm: 'segredo124' }, { confirm: 'error_different_password' }],
    [{ terms: false }, { terms: 'error_terms' }],
  ])('%j → %j', (change, expected) => {
    expect(openSignUpErrors({ ...valid, ...change })).toEqual(expected);
  });
});
