import { Check } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { EmojiPanel } from './EmojiPanel';
import { ENVIRONMENT_COLORS } from './environment-icon';

export interface EnvironmentIconPickerProps {
  /** The chosen colour ("" when an emoji is used). */
  readonly color: string;
  /** Without it only emoji are offered. */
  readonly onColor?: ((color: string) => void) | undefined;
  /** Without it only colours are offered. */
  readonly onEmoji?: ((emoji: string) => void) | undefined;
}

/** The eighteen colours, then the emoji grid (either can be left out). */
export function EnvironmentIconPicker({ color, onColor, onEmoji }: EnvironmentIconPickerProps) {
  const { t } = useTranslation();
  const chosen = color.toLowerCase();
  return (
    <div className="space-y-3" data-testid="icon-picker">
      {onColor && (
        <fieldset>
          <legend className="mb-2 text-xs font-medium text-zinc-600 dark:text-zinc-300">
            {t('environment_dialogs.colors')}
          </legend>
          <div className="grid grid-cols-9 gap-1.5">
            {ENVIRONMENT_COLORS.map((swatch) => (
              <button
                key={swatch}
                type="button"
                aria-label={swatch}
                aria-pressed={chosen === swatch}
                onClick={() => {
                  onColor(swatch);
                }}
                className="flex size-7 items-center justify-center rounded-full ring-1 ring-zinc-900/10 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
                style={{ backgroundColor: swatch }}
              >
                {chosen === swatch && (
                  <Check className="size-4 text-white drop-shadow" aria-hidden="true" />
                )}
              </button>
            ))}
          </div>
        </fieldset>
      )}
      {onEmoji && (
        <div>
          <p className="mb-2 text-xs font-medium text-zinc-600 dark:text-zinc-300">
            {t('environment_dialogs.emojis')}
          </p>
          <EmojiPanel onEmoji={onEmoji} />
        </div>
      )}
    </div>
  );
}
