import type { HeartbeatState } from './away-state';
import type { Clock } from './clock';
import { HEARTBEAT_INTERVAL_MS } from './presence-constants';

/** Keeps this tab's connection alive on the service: at once, every 30 s and on each idle change. */
export class Heartbeats {
  private timer: unknown;

  constructor(
    private readonly clock: Clock,
    private readonly send: (state: HeartbeatState) => void,
    private readonly currentState: () => HeartbeatState,
  ) {}

  start(): void {
    this.stop();
    this.beat();
    this.timer = this.clock.setInterval(() => {
      this.beat();
    }, HEARTBEAT_INTERVAL_MS);
  }

  beat(): void {
    this.send(this.currentState());
  }

  stop(): void {
    this.clock.clearInterval(this.timer);
    this.timer = undefined;
  }
}
