import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createInterface } from 'node:readline';

const LISTENING_LINE = /^tovu-service listening on (http:\/\/\S+)$/;
const START_TIMEOUT_MS = 20_000;
const STOP_TIMEOUT_MS = 10_000;

export interface ServiceOptions {
  readonly binary: string;
  readonly dataDir: string;
  readonly webRoot: string;
}

export interface RunningService {
  readonly baseUrl: string;
  readonly stop: () => Promise<void>;
}

function waitForExit(child: ChildProcess, timeoutMs: number): Promise<boolean> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      resolve(false);
    }, timeoutMs);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}

/** Starts the real service on a free loopback port and resolves once it says where it listens. */
export async function startService(options: ServiceOptions): Promise<RunningService> {
  if (!existsSync(options.binary)) {
    throw new Error(
      `tovu-service not found at ${options.binary} (build it or set TOVU_SERVICE_BIN)`,
    );
  }
  const child = spawn(
    options.binary,
    ['--listen', '127.0.0.1:0', '--data-dir', options.dataDir, '--web-root', options.webRoot],
    { stdio: ['ignore', 'pipe', 'inherit'] },
  );

  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    child.kill('SIGTERM');
    if (!(await waitForExit(child, STOP_TIMEOUT_MS))) {
      child.kill('SIGKILL');
      await waitForExit(child, STOP_TIMEOUT_MS);
      throw new Error('tovu-service did not stop on SIGTERM');
    }
  };

  const lines = createInterface({ input: child.stdout });
  try {
    const baseUrl = await new Promise<string>((resolve, reject) => {
      const timer = setTimeout(() => {
        reject(new Error('tovu-service did not report its address in time'));
      }, START_TIMEOUT_MS);
      child.once('error', (error) => {
        clearTimeout(timer);
        reject(error);
      });
      child.once('exit', (code, signal) => {
        clearTimeout(timer);
        reject(new Error(`tovu-service exited early (code ${String(code)}, ${String(signal)})`));
      });
      lines.on('line', (line) => {
        process.stdout.write(`[tovu-service] ${line}\n`);
        const match = LISTENING_LINE.exec(line);
        if (match?.[1]) {
          clearTimeout(timer);
          resolve(match[1]);
        }
      });
    });
    return { baseUrl, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
