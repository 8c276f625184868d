declare global {
  interface Window {
    dataLayer?: unknown[];
  }
}

let recorded = false;

/** Records the sign-up conversion in the tag-manager data layer, once per page load. */
export function recordSignUpConversion(): void {
  if (recorded) return;
  recorded = true;
  window.dataLayer ??= [];
  window.dataLayer.push({ event: 'sign_up_conversion' });
}
