import { hostBridge } from './host-presence';

let announced = false;

/**
 * Tells the host that the page's listeners are in place, once per page, so that it delivers the
 * events it held back (a launching link among them) in order.
 */
export function announceHostReady(): void {
  const bridge = hostBridge();
  if (!bridge || announced) return;
  announced = true;
  bridge.ready().catch((error: unknown) => {
    console.error('[HostBridge] ready failed', error);
  });
}
