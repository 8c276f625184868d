import type { ReactNode } from 'react';

const TONES = {
  error: 'bg-red-50 text-red-800 ring-red-200',
  success: 'bg-emerald-50 text-emerald-800 ring-emerald-200',
  info: 'bg-zinc-50 text-zinc-700 ring-zinc-200',
} as const;

/** A message above or inside a form. */
export function Notice({
  tone,
  children,
  testId,
}: {
  readonly tone: keyof typeof TONES;
  readonly children: ReactNode;
  readonly testId?: string;
}) {
  return (
    <div
      role={tone === 'error' ? 'alert' : 'status'}
      data-testid={testId}
      className={`rounded-lg px-3 py-2 text-sm ring-1 ${TONES[tone]}`}
    >
      {children}
    </div>
  );
}
