import * as Popover from '@radix-ui/react-popover';
import { useState } from 'react';
import { EnvironmentIcon } from './EnvironmentIcon';
import { EnvironmentIconPicker } from './EnvironmentIconPicker';

export interface IconPopoverProps {
  /** Accessible name of the button that opens the picker. */
  readonly label: string;
  readonly color: string;
  readonly emoji: string;
  /** Without it only emoji are offered. */
  readonly onColor?: ((color: string) => void) | undefined;
  /** Without it only colours are offered. */
  readonly onEmoji?: ((emoji: string) => void) | undefined;
  readonly testId?: string;
}

/** A button showing the current icon that opens the colour and emoji picker beside it. */
export function IconPopover({ label, color, emoji, onColor, onEmoji, testId }: IconPopoverProps) {
  const [open, setOpen] = useState(false);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger
        type="button"
        aria-label={label}
        data-testid={testId}
        className="inline-flex size-9 shrink-0 items-center justify-center rounded-lg border border-zinc-300 bg-white hover:bg-zinc-50 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand dark:border-zinc-600 dark:bg-zinc-900"
      >
        <EnvironmentIcon photo={emoji} color={color} />
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={6}
          aria-label={label}
          className="z-[60] w-80 rounded-xl bg-white p-3 shadow-xl ring-1 ring-zinc-900/10 dark:bg-zinc-900"
        >
          <EnvironmentIconPicker
            color={emoji === '' ? color : ''}
            onColor={
              onColor &&
              ((next) => {
                onColor(next);
                setOpen(false);
              })
            }
            onEmoji={
              onEmoji &&
              ((next) => {
                onEmoji(next);
                setOpen(false);
              })
            }
          />
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
