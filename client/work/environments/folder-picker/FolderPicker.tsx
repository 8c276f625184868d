import { Command } from 'cmdk';
import { Check } from 'lucide-react';
import { useId, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Folder } from '../../folders/folder-types';
import { filterOptions, folderTreeOptions, toggledFolder, topLevelOptions } from './folder-options';

export interface FolderPickerProps {
  readonly label: string;
  readonly folders: readonly Folder[];
  readonly value: number | null;
  /** Picking the chosen folder again clears the choice (null: the sidebar's root). */
  readonly onChange: (folderId: number | null) => void;
  /** The whole tree, indented, matched by path; or only the top level, matched by name. */
  readonly scope: 'tree' | 'top';
  readonly disabled?: boolean;
}

/** A searchable folder list. */
export function FolderPicker({
  label,
  folders,
  value,
  onChange,
  scope,
  disabled = false,
}: FolderPickerProps) {
  const { t } = useTranslation();
  const labelId = useId();
  const [term, setTerm] = useState('');
  const options = useMemo(
    () => (scope === 'tree' ? folderTreeOptions(folders) : topLevelOptions(folders)),
    [folders, scope],
  );
  const shown = filterOptions(options, term, scope === 'tree' ? 'path' : 'name');
  const chosen = options.find((option) => option.id === value);
  return (
    <div className="space-y-1" data-testid="folder-picker">
      <p id={labelId} className="text-sm font-medium text-zinc-700 dark:text-zinc-200">
        {label}
      </p>
      <p className="text-xs text-zinc-500 dark:text-zinc-400" data-testid="folder-picker-chosen">
        {chosen ? chosen.path : t('environment_dialogs.no_folder')}
      </p>
      <Command
        shouldFilter={false}
        label={label}
        className="rounded-lg border border-zinc-300 dark:border-zinc-600"
      >
        <Command.Input
          value={term}
          onValueChange={setTerm}
          disabled={disabled}
          aria-labelledby={labelId}
          placeholder={t('environment_dialogs.search_folder')}
          className="w-full rounded-t-lg border-b border-zinc-200 bg-transparent px-3 py-2 text-sm outline-none focus:ring-2 focus:ring-brand/30 dark:border-zinc-700"
        />
        <Command.List label={label} className="max-h-44 overflow-y-auto p-1">
          <Command.Empty className="px-3 py-2 text-sm text-zinc-500">
            {t('no_folders_found')}
          </Command.Empty>
          {shown.map((option) => (
            <Command.Item
              key={option.id}
              value={String(option.id)}
              disabled={disabled}
              onSelect={() => {
                onChange(toggledFolder(value, option.id));
              }}
              data-checked={option.id === value ? 'true' : undefined}
              style={{ paddingLeft: `${String(0.75 + option.depth * 1)}rem` }}
              className="flex cursor-pointer items-center gap-2 rounded-md py-1.5 pr-2 text-sm text-zinc-800 data-[selected=true]:bg-zinc-100 data-[checked=true]:font-semibold dark:text-zinc-100 dark:data-[selected=true]:bg-zinc-800"
            >
              <span aria-hidden="true">{option.emoji || '📁'}</span>
              <span className="flex-1 truncate">{option.path}</span>
              {option.id === value && (
                <>
                  <Check className="size-4 text-brand" aria-hidden="true" />
                  <span className="sr-only">{t('environment_dialogs.chosen')}</span>
                </>
              )}
            </Command.Item>
          ))}
        </Command.List>
      </Command>
    </div>
  );
}
