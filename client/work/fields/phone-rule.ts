import { parseIncompletePhoneNumber } from 'libphonenumber-js';

/** Fewer digits than this (and more than none) are not a phone worth saving. */
export const MIN_PHONE_DIGITS = 10;

/** The digits of a typed or stored phone, as the item stores it (no leading "+"). */
export function phoneDigits(value: string | null | undefined): string {
  return parseIncompletePhoneNumber(value ?? '').replace(/^\+/, '');
}

/** What leaving the phone box does: save the digits (none clears it), or keep the old value. */
export function phoneSave(
  typed: string | null | undefined,
): { readonly save: true; readonly stored: string } | { readonly save: false } {
  const digits = phoneDigits(typed);
  return digits.length === 0 || digits.length >= MIN_PHONE_DIGITS
    ? { save: true, stored: digits }
    : { save: false };
}

/** The stored phone as the input shows it: with a leading "+", or nothing. */
export function phoneInputValue(stored: string | null | undefined): string {
  const digits = phoneDigits(stored);
  return digits === '' ? '' : `+${digits}`;
}

/** The public click-to-chat address, offered while the environment has no connected number. */
export function whatsappChatLink(
  stored: string | null | undefined,
  environmentHasWhatsapp: boolean,
): string | null {
  const digits = phoneDigits(stored);
  if (environmentHasWhatsapp || digits.length < MIN_PHONE_DIGITS) return null;
  return `https://wa.me/${digits}`;
}
