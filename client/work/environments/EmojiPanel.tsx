import { EmojiPicker } from 'frimousse';
import { useTranslation } from 'react-i18next';
import { bundledEmojiData, gridPosition } from '../folders/emoji-data';

export interface EmojiPanelProps {
  readonly onEmoji: (emoji: string) => void;
}

/** A searchable emoji grid; the data ships with the client, the keyboard grid is the library's. */
export function EmojiPanel({ onEmoji }: EmojiPanelProps) {
  const { t, i18n } = useTranslation();
  const locale = i18n.language.startsWith('pt') ? 'pt' : 'en';
  return (
    <EmojiPicker.Root
      locale={locale}
      columns={8}
      resolveEmojiData={bundledEmojiData}
      onEmojiSelect={({ emoji }) => {
        onEmoji(emoji);
      }}
      className="flex h-64 w-full flex-col"
    >
      <EmojiPicker.Search
        aria-label={t('environment_dialogs.search_emoji')}
        placeholder={t('environment_dialogs.search_emoji')}
        className="mb-2 w-full rounded-lg border border-zinc-300 bg-white px-3 py-1.5 text-sm outline-none focus:border-brand focus:ring-2 focus:ring-brand/30 dark:border-zinc-600 dark:bg-zinc-900"
      />
      <EmojiPicker.Viewport className="relative flex-1 outline-none focus-visible:ring-2 focus-visible:ring-brand/40">
        <EmojiPicker.Loading className="absolute inset-0 flex items-center justify-center text-sm text-zinc-500">
          {t('loading')}
        </EmojiPicker.Loading>
        <EmojiPicker.Empty className="absolute inset-0 flex items-center justify-center text-sm text-zinc-500">
          {t('environment_dialogs.no_emoji_found')}
        </EmojiPicker.Empty>
        <EmojiPicker.List
          className="pb-1 select-none"
          components={{
            CategoryHeader: ({ category, ...props }) => (
              <div
                {...props}
                className="bg-white px-1 pt-2 pb-1 text-xs font-medium text-zinc-600 dark:bg-zinc-900 dark:text-zinc-300"
              >
                {category.label}
              </div>
            ),
            Row: ({ children, ...props }) => <div {...gridPosition(props)}>{children}</div>,
            Emoji: ({ emoji, ...props }) => (
              <button
                {...gridPosition(props)}
                className="flex size-8 items-center justify-center rounded-md text-lg data-[active]:bg-zinc-200 dark:data-[active]:bg-zinc-700"
              >
                {emoji.emoji}
              </button>
            ),
          }}
        />
      </EmojiPicker.Viewport>
    </EmojiPicker.Root>
  );
}
