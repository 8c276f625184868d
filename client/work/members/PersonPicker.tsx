import { Command } from 'cmdk';
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { MemberAvatar } from './MemberAvatar';
import type { MemberUser } from './member-types';

export interface PersonPickerProps {
  readonly people: readonly MemberUser[];
  readonly chosen: MemberUser | null;
  readonly onChoose: (person: MemberUser) => void;
}

/** A searchable list of the company's people, by name or e-mail. */
export function PersonPicker({ people, chosen, onChoose }: PersonPickerProps) {
  const { t } = useTranslation();
  const labelId = useId();
  return (
    <div className="space-y-1">
      <p id={labelId} className="text-sm font-medium text-zinc-700 dark:text-zinc-200">
        {t('share_dialog.add_people')}
      </p>
      <Command
        label={t('share_dialog.add_people')}
        className="rounded-lg border border-zinc-300 dark:border-zinc-600"
      >
        <Command.Input
          aria-labelledby={labelId}
          placeholder={t('share_dialog.search_people')}
          className="w-full rounded-t-lg border-b border-zinc-200 bg-transparent px-3 py-2 text-sm outline-none focus:ring-2 focus:ring-brand/30 dark:border-zinc-700"
        />
        <Command.List label={t('share_dialog.add_people')} className="max-h-40 overflow-y-auto p-1">
          <Command.Empty className="px-3 py-2 text-sm text-zinc-500">
            {t('share_dialog.no_people_found')}
          </Command.Empty>
          {people.map((person) => (
            <Command.Item
              key={person.id}
              value={`${person.name} ${person.email} #${String(person.id)}`}
              onSelect={() => {
                onChoose(person);
              }}
              data-checked={chosen?.id === person.id ? 'true' : undefined}
              className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm data-[selected=true]:bg-zinc-100 data-[checked=true]:font-semibold dark:data-[selected=true]:bg-zinc-800"
            >
              <MemberAvatar user={person} />
              <span className="flex min-w-0 flex-col">
                <span className="truncate text-zinc-900 dark:text-zinc-100">{person.name}</span>
                <span className="truncate text-xs text-zinc-500 dark:text-zinc-400">
                  {person.email}
                </span>
              </span>
            </Command.Item>
          ))}
        </Command.List>
      </Command>
    </div>
  );
}
