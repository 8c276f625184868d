// Recording the "deep-link" events a running host sends its page.
import assert from 'node:assert/strict';
import { setTimeout as delay } from 'node:timers/promises';

import { waitFor } from './webdriver.mjs';

// Starts recording "deep-link" events in the page (and tells the host the page is ready).
export async function recordDeepLinks(session) {
  const answer = await session.executeAsync(async () => {
    window.__e2eDeepLinks = [];
    await window.__TOVU_HOST__.listen('deep-link', (e) => window.__e2eDeepLinks.push(e.payload));
    await window.__TOVU_HOST__.ready();
  });
  assert.equal(answer.rejected, undefined);
}

// The payloads recorded so far, oldest first.
export const recordedDeepLinks = async (session) =>
  (await session.execute(() => window.__e2eDeepLinks)) ?? [];

// Waits for the next event and checks no second one follows for the same opening.
export async function nextDeepLink(session, seenBefore) {
  await waitFor('a deep-link event', async () => (await recordedDeepLinks(session)).length > seenBefore);
  await delay(700);
  return (await recordedDeepLinks(session)).slice(seenBefore);
}
