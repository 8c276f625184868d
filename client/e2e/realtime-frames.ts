import type { Page, WebSocket } from '@playwright/test';

const WAIT_MS = 30_000;

function succeeded(payload: string | Buffer, channel: string): boolean {
  try {
    const message = JSON.parse(payload.toString()) as { event?: unknown; channel?: unknown };
    return (
      message.event === 'pusher_internal:subscription_succeeded' && message.channel === channel
    );
  } catch {
    return false;
  }
}

/**
 * Resolves once the page's realtime connection has joined `channel`; events published from then
 * on reach it. Call it before the navigation that opens the connection.
 */
export function joined(page: Page, channel: string): Promise<void> {
  const joining = new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => {
      page.off('websocket', watch);
      reject(new Error(`the page did not join ${channel} within ${String(WAIT_MS)} ms`));
    }, WAIT_MS);
    const watch = (socket: WebSocket) => {
      socket.on('framereceived', ({ payload }) => {
        if (!succeeded(payload, channel)) return;
        clearTimeout(timer);
        page.off('websocket', watch);
        resolve();
      });
    };
    page.on('websocket', watch);
  });
  // A test that fails before it waits for this must not also report an unhandled rejection.
  joining.catch(() => undefined);
  return joining;
}

/** Resolves after the page has rendered a frame: state changes already received are on screen. */
export async function nextFrame(page: Page): Promise<void> {
  await page.evaluate(
    () =>
      new Promise<void>((resolve) => {
        requestAnimationFrame(() => {
          setTimeout(resolve, 0);
        });
      }),
  );
}
