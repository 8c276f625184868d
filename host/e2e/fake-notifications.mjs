// The tests' desktop notification service (fake-notifications.py on the private session bus):
// records Notify calls and badge signals, clicks a notification on request.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

import { waitFor } from './webdriver.mjs';

export class FakeNotifications {
  static async start() {
    const server = new FakeNotifications();
    await waitFor('the notification service', () => server.records.some((r) => r.op === 'ready'));
    return server;
  }
  constructor() {
    const script = fileURLToPath(new URL('./fake-notifications.py', import.meta.url));
    this.child = spawn('/usr/bin/python3', [script], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.records = [];
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      this.records.push(JSON.parse(line));
    });
  }
  get notified() {
    return this.records.filter((r) => r.op === 'notify');
  }
  click(id) {
    this.child.stdin.write(`click ${id}\n`);
  }
  async stop() {
    this.child.stdin.end();
    this.child.kill('SIGTERM');
    await once(this.child, 'exit');
  }
}
