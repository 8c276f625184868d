import type { EmojiPicker } from 'frimousse';
import type { ComponentProps } from 'react';

type Resolver = NonNullable<ComponentProps<typeof EmojiPicker.Root>['resolveEmojiData']>;
type EmojiData = Awaited<ReturnType<Resolver>>;

interface SourceSkin {
  readonly emoji: string;
  readonly tone?: number | readonly number[];
}
interface SourceEmoji {
  readonly emoji: string;
  readonly label: string;
  readonly group?: number;
  readonly subgroup?: number;
  readonly version: number;
  readonly tags?: readonly string[];
  readonly skins?: readonly SourceSkin[];
}
interface SourceMessages {
  readonly groups: readonly {
    readonly key: string;
    readonly message: string;
    readonly order: number;
  }[];
  readonly subgroups: readonly { readonly key: string; readonly order: number }[];
  readonly skinTones: readonly { readonly key: string; readonly message: string }[];
}

/** Newer emoji than this are left out: the system fonts draw them as empty boxes. */
const NEWEST_VERSION = 15;
const TONES = ['light', 'medium-light', 'medium', 'medium-dark', 'dark'] as const;

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** Emojibase's raw data in the picker's shape. */
export function toPickerData(
  locale: string,
  emojis: readonly SourceEmoji[],
  messages: SourceMessages,
): EmojiData {
  const flags = messages.subgroups.find(
    (subgroup) => subgroup.key === 'country-flag' || subgroup.key === 'subdivision-flag',
  );
  const skinTones = Object.fromEntries(
    TONES.map((tone) => [
      tone,
      capitalised(messages.skinTones.find((entry) => entry.key === tone)?.message ?? tone),
    ]),
  ) as EmojiData['skinTones'];
  return {
    locale,
    categories: messages.groups
      .filter((group) => group.key !== 'component')
      .map((group) => ({ index: group.order, label: capitalised(group.message) })),
    skinTones,
    emojis: emojis
      .filter((emoji) => emoji.group !== undefined && emoji.version <= NEWEST_VERSION)
      .map((emoji) => {
        const toned = (emoji.skins ?? []).filter(
          (skin): skin is SourceSkin & { tone: number } => typeof skin.tone === 'number',
        );
        return {
          emoji: emoji.emoji,
          category: emoji.group ?? 0,
          version: emoji.version,
          label: capitalised(emoji.label),
          tags: [...(emoji.tags ?? [])],
          ...(flags && emoji.subgroup === flags.order ? { countryFlag: true as const } : {}),
          ...(toned.length === TONES.length
            ? {
                skins: Object.fromEntries(
                  toned.map((skin) => [TONES[skin.tone - 1] ?? 'light', skin.emoji]),
                ) as Record<(typeof TONES)[number], string>,
              }
            : {}),
        };
      }),
  };
}

/**
 * The picker's data from the copy bundled with the client, so that choosing an emoji needs no
 * outside server: Portuguese for the Portuguese interface, else English.
 */
export const bundledEmojiData: Resolver = async (locale) => {
  if (locale === 'pt') {
    const [emojis, messages] = await Promise.all([
      import('emojibase-data/pt/data.json'),
      import('emojibase-data/pt/messages.json'),
    ]);
    return toPickerData('pt', emojis.default, messages.default);
  }
  const [emojis, messages] = await Promise.all([
    import('emojibase-data/en/data.json'),
    import('emojibase-data/en/messages.json'),
  ]);
  return toPickerData('en', emojis.default, messages.default);
};

/**
 * The picker numbers its grid's rows and columns from 0, where ARIA counts from 1; screen
 * readers and the accessibility check read these, so they are shifted by one.
 */
export function gridPosition<T extends object>(props: T): T {
  const shifted = { ...props } as Record<string, unknown>;
  for (const key of ['aria-rowindex', 'aria-colindex']) {
    const value = shifted[key];
    if (typeof value === 'number') shifted[key] = value + 1;
  }
  return shifted as T;
}
