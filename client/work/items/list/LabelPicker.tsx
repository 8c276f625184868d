import { Command } from 'cmdk';
import { Check, Plus, Tag } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Label } from '../../labels/label-service';
import { labelChoice, labelTextColor } from './label-choice';
import type { Card } from '../card-types';
import { PickerPopover } from './PickerPopover';

/** The item's labels; with "edit" the environment's labels to toggle, or a typed new one. */
export function LabelPicker({
  card,
  labels,
  editable,
  onToggle,
  onCreate,
}: {
  readonly card: Card;
  readonly labels: readonly Label[];
  readonly editable: boolean;
  readonly onToggle: (label: Label) => void;
  readonly onCreate: (name: string) => void;
}) {
  const { t } = useTranslation();
  const [search, setSearch] = useState('');
  const chips = (
    <span data-testid="item-labels" className="flex min-w-0 flex-wrap gap-1">
      {card.label_cards_active.length === 0 && <span>{t('no_tags')}</span>}
      {card.label_cards_active.map((entry) => (
        <span
          key={entry.label_card_id}
          className="rounded px-1.5 py-0.5 text-xs font-medium"
          style={{
            backgroundColor: entry.label_card.color || '#52525b',
            color: labelTextColor(entry.label_card.color || '#52525b'),
          }}
        >
          {entry.label_card.name}
        </span>
      ))}
    </span>
  );
  if (!editable) return <span className="min-w-0 px-1.5 text-xs">{chips}</span>;
  const active = new Set(card.label_cards_active.map((entry) => entry.label_card_id));
  const typed = labelChoice(labels, search);
  return (
    <PickerPopover
      testId="item-labels-picker"
      triggerLabel={`${t('tags')}: ${card.label_cards_active.map((entry) => entry.label_card.name).join(', ') || t('no_tags')}`}
      trigger={
        <>
          <Tag aria-hidden="true" className="size-3.5 shrink-0" />
          {chips}
        </>
      }
      label={t('tags')}
      placeholder={t('search_or_create_tag')}
      empty={t('no_tags_found')}
      search={search}
      onSearchChange={setSearch}
      entries={labels.map((label) => ({
        key: String(label.id),
        value: `${label.name} #${String(label.id)}`,
        checked: active.has(label.id),
        onSelect: () => {
          onToggle(label);
        },
        content: (
          <>
            <span
              aria-hidden="true"
              className="size-3 shrink-0 rounded-full"
              style={{ backgroundColor: label.color || '#52525b' }}
            />
            <span className="min-w-0 flex-1 truncate">{label.name}</span>
            {active.has(label.id) && <Check aria-hidden="true" className="size-4" />}
          </>
        ),
      }))}
      footer={
        typed.kind === 'new' && (
          <Command.Item
            value={`__create__ ${typed.name}`}
            forceMount
            onSelect={() => {
              onCreate(typed.name);
              setSearch('');
            }}
            className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm data-[selected=true]:bg-zinc-100 dark:data-[selected=true]:bg-zinc-800"
          >
            <Plus aria-hidden="true" className="size-4" />
            {t('create_tag_named', { name: typed.name })}
          </Command.Item>
        )
      }
    />
  );
}
