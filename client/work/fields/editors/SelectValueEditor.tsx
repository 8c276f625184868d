import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { ChevronDown } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { EDITOR_BOX, type ValueEditorProps } from './editor-props';
import { ValueChip } from './ValueChip';

/** One option of the field's list, shown as a chip; removing it empties the value. */
export function SelectValueEditor({ definition, value, labelId, onWrite }: ValueEditorProps) {
  const { t } = useTranslation();
  const chosen = definition.option_selects.find((option) => option.id === value?.option_select_id);
  const chipText = chosen?.content ?? value?.option_select?.content;
  return (
    <div className="flex items-center gap-2">
      {value?.option_select_id && chipText !== undefined ? (
        <ValueChip
          text={chipText}
          color={chosen?.color ?? value.option_select?.color}
          onRemove={() => void onWrite({ content: 'null' })}
        />
      ) : null}
      <DropdownMenu.Root>
        <DropdownMenu.Trigger
          aria-labelledby={labelId}
          className={`${EDITOR_BOX} flex w-auto items-center gap-1`}
        >
          {chipText === undefined ? t('empty_text') : t('field_change_option')}
          <ChevronDown aria-hidden className="size-4" />
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content
            className="z-50 min-w-40 rounded-lg bg-white p-1 shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
            sideOffset={4}
          >
            {definition.option_selects.map((option) => (
              <DropdownMenu.Item
                key={option.id}
                className="flex cursor-pointer items-center gap-2 rounded px-2 py-1 text-sm outline-none data-[highlighted]:bg-zinc-100 dark:data-[highlighted]:bg-zinc-800"
                onSelect={() =>
                  void onWrite({
                    content: 'null',
                    option: {
                      id: option.id,
                      content: option.content,
                      ...(option.color ? { color: option.color } : {}),
                    },
                  })
                }
              >
                <span
                  aria-hidden
                  className="size-2 rounded-full"
                  style={{ backgroundColor: option.color ?? '#9ca3af' }}
                />
                {option.content}
              </DropdownMenu.Item>
            ))}
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
    </div>
  );
}
