import { Check, UserPlus } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { MemberAvatar } from '../../members/MemberAvatar';
import type { MemberUser } from '../../members/member-types';
import type { Card } from '../card-types';
import { PickerPopover } from './PickerPopover';

/** The item's assignees; with "edit" a searchable list of the environment's people to toggle. */
export function AssigneePicker({
  card,
  people,
  editable,
  onToggle,
}: {
  readonly card: Card;
  readonly people: readonly MemberUser[];
  readonly editable: boolean;
  readonly onToggle: (person: MemberUser) => void;
}) {
  const { t } = useTranslation();
  const names = card.responsable.map((entry) => entry.user.name).join(', ');
  const shown = (
    <span data-testid="item-assignees" className="truncate">
      {names || t('no_responsible')}
    </span>
  );
  if (!editable) return <span className="min-w-0 px-1.5 text-xs">{shown}</span>;
  const assigned = new Set(card.responsable.map((entry) => entry.user.id));
  return (
    <PickerPopover
      testId="item-assignees-picker"
      triggerLabel={`${t('responsibles')}: ${names || t('no_responsible')}`}
      trigger={
        <>
          <UserPlus aria-hidden="true" className="size-3.5 shrink-0" />
          {shown}
        </>
      }
      label={t('responsibles')}
      placeholder={t('search_people')}
      empty={t('no_people_found')}
      entries={people.map((person) => ({
        key: String(person.id),
        value: `${person.name} ${person.email} #${String(person.id)}`,
        checked: assigned.has(person.id),
        onSelect: () => {
          onToggle(person);
        },
        content: (
          <>
            <MemberAvatar user={person} />
            <span className="min-w-0 flex-1 truncate">{person.name}</span>
            {assigned.has(person.id) && <Check aria-hidden="true" className="size-4" />}
          </>
        ),
      }))}
    />
  );
}
