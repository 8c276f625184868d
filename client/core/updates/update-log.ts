import { hostLog } from '../host-bridge/host-log';

const PREFIX = '[useDesktopUpdate]';

/** A step of the update cycle, to the console and to the host's log file. */
export function logUpdateStep(message: string): void {
  const line = `${PREFIX} ${message}`;
  console.info(line);
  void hostLog('info', line);
}

/** A failure of the update cycle, as an error line in both places. */
export function logUpdateError(message: string): void {
  const line = `${PREFIX} ${message}`;
  console.error(line);
  void hostLog('error', line);
}

/** The text of a failure for the error state and the log. */
export function errorMessage(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return 'Erro desconhecido';
}
