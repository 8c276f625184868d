/** Form rules of the sign-in and sign-up screens. */

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
// A plus sign, a digit 1 to 9, then 1 to 14 digits.
const PHONE = /^\+[1-9]\d{1,14}$/;
const LETTER = /\p{L}/u;
const DIGIT = /\d/;

/** The phone field starts on Brazil's country code; alone it counts as no phone. */
export const PHONE_FIELD_PREFIX = '+55 ';

export function isValidEmail(value: string): boolean {
  return EMAIL.test(value.trim());
}

/** The phone as sent: spaces, dots, hyphens and parentheses dropped. */
export function compactPhone(value: string): string {
  return value.replace(/[\s().-]/g, '');
}

export function isValidPhone(value: string): boolean {
  return PHONE.test(compactPhone(value));
}

function hasLettersAndDigits(password: string): boolean {
  return LETTER.test(password) && DIGIT.test(password);
}

/** The open sign-up's rule: at least 8 characters with a letter and a digit. */
export function isAcceptedSignUpPassword(password: string): boolean {
  return password.length >= 8 && hasLettersAndDigits(password);
}

/** The invitation sign-up's check: the message key of the first rule broken, or null. */
export function invitedPasswordProblem(
  password: string,
): 'error_password_quantity' | 'error_password_contain' | null {
  if (password.length < 8) return 'error_password_quantity';
  if (!hasLettersAndDigits(password)) return 'error_password_contain';
  return null;
}

export type OpenSignUpField = 'name' | 'email' | 'phone' | 'password' | 'confirm' | 'terms';

export interface OpenSignUpForm {
  readonly name: string;
  readonly email: string;
  readonly phone: string;
  readonly password: string;
  readonly confirm: string;
  readonly terms: boolean;
}

/** The message key of each field that breaks its rule. */
export function openSignUpErrors(form: OpenSignUpForm): Partial<Record<OpenSignUpField, string>> {
  const errors: Partial<Record<OpenSignUpField, string>> = {};
  if (form.name.trim() === '') errors.name = 'error_name_required';
  if (!isValidEmail(form.email)) errors.email = 'error_email_invalid';
  const phone = compactPhone(form.phone);
  if (phone === '' || phone === '+' || phone === compactPhone(PHONE_FIELD_PREFIX)) {
    errors.phone = 'error_phone_required';
  } else if (!isValidPhone(form.phone)) errors.phone = 'error_phone_invalid';
  if (!isAcceptedSignUpPassword(form.password)) errors.password = 'error_password_requirements';
  if (form.confirm === '') errors.confirm = 'error_confirm_password_required';
  else if (form.confirm !== form.password) errors.confirm = 'error_different_password';
  if (!form.terms) errors.terms = 'error_terms';
  return errors;
}
