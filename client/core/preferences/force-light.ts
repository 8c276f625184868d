/** Public screens keep light colours whatever the theme. */
export const FORCE_LIGHT_PREFIXES: readonly string[] = [
  '/login',
  '/sign-up',
  '/forgot-password',
  '/reset-password',
  '/email-verified',
  '/verify-email',
  '/onboarding',
  '/invite/',
  '/invite-ref/',
  '/form/success',
  '/admin/login',
  '/recover-enterprise/',
];

export const FORCE_LIGHT_CLASS = 'force-light';

export function isForceLightPath(pathname: string): boolean {
  return FORCE_LIGHT_PREFIXES.some((prefix) => pathname.startsWith(prefix));
}
