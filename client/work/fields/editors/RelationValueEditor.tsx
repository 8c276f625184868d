import * as Popover from '@radix-ui/react-popover';
import { useQuery } from '@tanstack/react-query';
import { Command } from 'cmdk';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useDebounce } from 'use-debounce';
import { relationCandidatesKey } from '../../work-keys';
import { fieldService } from '../field-service';
import { relationColor } from '../field-types';
import { EDITOR_BOX, type ValueEditorProps } from './editor-props';
import { ValueChip } from './ValueChip';

/** Links one item of the field's related environment, searched as the user types. */
export function RelationValueEditor({ definition, value, labelId, onWrite }: ValueEditorProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [term] = useDebounce(search, 300);
  const environmentId = definition.relation_environment_id;
  const candidates = useQuery({
    queryKey: relationCandidatesKey(environmentId ?? 0, term, 1),
    queryFn: () => fieldService.relationCandidates(environmentId ?? 0, term, 1),
    enabled: open && environmentId !== null,
    gcTime: 0,
  });
  const title = value?.relation_card?.title;
  return (
    <div className="flex items-center gap-2">
      {value?.relation_card_id && title !== undefined ? (
        <ValueChip
          text={title}
          color={relationColor(title)}
          onRemove={() => void onWrite({ content: '' })}
        />
      ) : null}
      <Popover.Root open={open} onOpenChange={setOpen}>
        <Popover.Trigger aria-labelledby={labelId} className={`${EDITOR_BOX} w-auto`}>
          {title === undefined ? t('empty_text') : t('field_change_relation')}
        </Popover.Trigger>
        <Popover.Portal>
          <Popover.Content
            className="z-50 w-72 rounded-lg bg-white p-2 shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
            sideOffset={4}
          >
            <Command shouldFilter={false} label={definition.name}>
              <Command.Input
                className={EDITOR_BOX}
                placeholder={t('Pesquise...')}
                value={search}
                onValueChange={setSearch}
              />
              <Command.List className="mt-2 max-h-60 overflow-auto">
                {candidates.isError && (
                  <p role="alert" className="p-2 text-sm text-red-600">
                    {candidates.error.message || t('Erro desconhecido')}
                  </p>
                )}
                <Command.Empty className="p-2 text-sm text-zinc-500">
                  {candidates.isFetching ? t('loading') : t('field_no_items')}
                </Command.Empty>
                {(candidates.data ?? []).map((candidate) => (
                  <Command.Item
                    key={candidate.id}
                    value={String(candidate.id)}
                    className="cursor-pointer rounded px-2 py-1 text-sm data-[selected=true]:bg-zinc-100 dark:data-[selected=true]:bg-zinc-800"
                    onSelect={() => {
                      setOpen(false);
                      void onWrite({
                        content: 'null',
                        relation: {
                          cardId: candidate.id,
                          environmentId: environmentId ?? 0,
                          title: candidate.title,
                          uuid: candidate.uuid,
                        },
                      });
                    }}
                  >
                    {candidate.title || t('(Sem título)')}
                  </Command.Item>
                ))}
              </Command.List>
            </Command>
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
    </div>
  );
}
