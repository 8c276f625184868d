import { EmojiPicker } from 'frimousse';
import { useTranslation } from 'react-i18next';
import { bundledEmojiData, gridPosition } from './emoji-data';

export interface FolderEmojiPickerProps {
  readonly onPick: (emoji: string) => void;
}

/** A searchable emoji grid; the data ships with the client. */
export function FolderEmojiPicker({ onPick }: FolderEmojiPickerProps) {
  const { t, i18n } = useTranslation();
  const locale = i18n.language.startsWith('pt') ? 'pt' : 'en';
  return (
    <EmojiPicker.Root
      locale={locale}
      columns={8}
      resolveEmojiData={bundledEmojiData}
      onEmojiSelect={({ emoji }) => {
        onPick(emoji);
      }}
      className="isolate flex h-72 w-fit flex-col rounded-lg bg-white dark:bg-zinc-900"
    >
      <EmojiPicker.Search
        aria-label={t('search_emoji')}
        placeholder={t('search_emoji')}
        className="z-10 mx-2 mt-2 appearance-none rounded-md border border-zinc-300 bg-white px-2.5 py-1.5 text-sm dark:border-zinc-600 dark:bg-zinc-800"
      />
      <EmojiPicker.Viewport className="relative flex-1 outline-hidden">
        <EmojiPicker.Loading className="absolute inset-0 flex items-center justify-center text-sm text-zinc-500">
          {t('loading')}
        </EmojiPicker.Loading>
        <EmojiPicker.Empty className="absolute inset-0 flex items-center justify-center text-sm text-zinc-500">
          {t('no_emoji_found')}
        </EmojiPicker.Empty>
        <EmojiPicker.List
          className="pb-1.5 select-none"
          components={{
            CategoryHeader: ({ category, ...props }) => (
              <div
                className="bg-white px-3 pt-3 pb-1.5 text-xs font-medium text-zinc-600 dark:bg-zinc-900 dark:text-zinc-300"
                {...props}
              >
                {category.label}
              </div>
            ),
            Row: ({ children, ...props }) => (
              <div className="scroll-my-1.5 px-1.5" {...gridPosition(props)}>
                {children}
              </div>
            ),
            Emoji: ({ emoji, ...props }) => (
              <button
                className="flex size-8 items-center justify-center rounded-md text-lg data-[active]:bg-zinc-100 dark:data-[active]:bg-zinc-800"
                {...gridPosition(props)}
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
