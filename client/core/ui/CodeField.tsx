import { useId } from 'react';

export const CODE_LENGTH = 6;

/** Only digits, at most six (e-mail verification). */
export function digitsOnlyCode(text: string): string {
  return text.replace(/\D/g, '').slice(0, CODE_LENGTH);
}

/** Letters and digits upper-cased as typed, at most six (recovery and reset codes). */
export function upperCaseCode(text: string): string {
  return text
    .replace(/[^0-9a-z]/gi, '')
    .toUpperCase()
    .slice(0, CODE_LENGTH);
}

export interface CodeFieldProps {
  readonly label: string;
  readonly value: string;
  readonly onChange: (value: string) => void;
  /** Called with the code once the sixth character is typed. */
  readonly onComplete: (code: string) => void;
  readonly transform: (text: string) => string;
  readonly disabled?: boolean;
  readonly error?: string | null;
  readonly numeric?: boolean;
}

/** A six-character code field that submits by itself at the sixth character. */
export function CodeField({
  label,
  value,
  onChange,
  onComplete,
  transform,
  disabled = false,
  error,
  numeric = false,
}: CodeFieldProps) {
  const id = useId();
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="block text-sm font-medium text-zinc-700 dark:text-zinc-200">
        {label}
      </label>
      <input
        id={id}
        data-testid="code-input"
        value={value}
        disabled={disabled}
        autoComplete="one-time-code"
        inputMode={numeric ? 'numeric' : 'text'}
        aria-invalid={error ? true : undefined}
        onChange={(event) => {
          const next = transform(event.target.value);
          onChange(next);
          if (next.length === CODE_LENGTH && next !== value) onComplete(next);
        }}
        className="block w-full rounded-lg border border-zinc-300 bg-white px-3 py-3 text-center font-mono text-2xl tracking-[0.5em] text-zinc-900 outline-none focus:border-brand focus:ring-2 focus:ring-brand/30 aria-invalid:border-red-500 dark:border-zinc-600 dark:bg-zinc-900 dark:text-zinc-100"
      />
      {error && (
        <p role="alert" className="text-xs text-red-600">
          {error}
        </p>
      )}
    </div>
  );
}
