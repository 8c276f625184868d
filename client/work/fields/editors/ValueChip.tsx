import { X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { CHIP_GREY } from '../card-face';

/** A coloured chip for an option or a linked item, with an optional remove button. */
export function ValueChip({
  text,
  color,
  onRemove,
}: {
  readonly text: string;
  readonly color: string | undefined;
  readonly onRemove?: () => void;
}) {
  const { t } = useTranslation();
  return (
    <span
      className="inline-flex max-w-full items-center gap-1 rounded-full border-2 bg-white px-2 py-0.5 text-xs font-medium text-zinc-900 dark:bg-zinc-900 dark:text-zinc-100"
      style={{ borderColor: color ?? CHIP_GREY }}
    >
      <span
        aria-hidden
        className="size-2 rounded-full"
        style={{ backgroundColor: color ?? CHIP_GREY }}
      />
      <span className="truncate">{text}</span>
      {onRemove && (
        <button
          type="button"
          aria-label={t('field_remove_chip', { name: text })}
          className="rounded-full text-zinc-600 hover:bg-zinc-100 focus-visible:outline-2 dark:text-zinc-300"
          onClick={onRemove}
        >
          <X aria-hidden className="size-3" />
        </button>
      )}
    </span>
  );
}
