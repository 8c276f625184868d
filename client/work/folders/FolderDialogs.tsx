import * as AlertDialog from '@radix-ui/react-alert-dialog';
import * as Popover from '@radix-ui/react-popover';
import { Command } from 'cmdk';
import { useState, type SubmitEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../core/ui/Button';
import { Dialog } from '../../core/ui/Dialog';
import { TextField } from '../../core/ui/TextField';
import { FolderEmojiPicker } from './FolderEmojiPicker';
import { matchesSearch, moveTargets } from './folder-rules';
import type { Folder } from './folder-types';
import { useFolderActions } from './use-folder-actions';

/** The folder dialogs the sidebar and the folder page open. */
export type FolderDialog =
  | { readonly kind: 'edit'; readonly folder: Folder; readonly withColor: boolean }
  | { readonly kind: 'subfolder'; readonly folder: Folder }
  | { readonly kind: 'move'; readonly folder: Folder }
  | { readonly kind: 'delete'; readonly folder: Folder };

/** The colours a folder can take. */
export const FOLDER_COLORS = [
  '#ea580c',
  '#d97706',
  '#ca8a04',
  '#65a30d',
  '#16a34a',
  '#059669',
  '#0891b2',
  '#0284c7',
  '#2563eb',
  '#4f46e5',
  '#7c3aed',
  '#9333ea',
  '#c026d3',
  '#db2777',
  '#e11d48',
  '#fde047',
  '#67e8f9',
  '#99f6e4',
] as const;

export interface FolderDialogsProps {
  readonly dialog: FolderDialog | null;
  readonly onClose: () => void;
  /** The whole folder tree, for the move targets. */
  readonly folders: readonly Folder[];
  readonly onDeleted?: (folder: Folder) => void;
}

export function FolderDialogs({ dialog, onClose, folders, onDeleted }: FolderDialogsProps) {
  if (!dialog) return null;
  // Keyed by folder so that each opening starts from the folder's values.
  const key = `${dialog.kind}-${String(dialog.folder.id)}`;
  switch (dialog.kind) {
    case 'edit':
      return (
        <FolderFormDialog
          key={key}
          mode="edit"
          folder={dialog.folder}
          withColor={dialog.withColor}
          onClose={onClose}
        />
      );
    case 'subfolder':
      return (
        <FolderFormDialog
          key={key}
          mode="subfolder"
          folder={dialog.folder}
          withColor={false}
          onClose={onClose}
        />
      );
    case 'move':
      return (
        <MoveFolderDialog key={key} folder={dialog.folder} folders={folders} onClose={onClose} />
      );
    case 'delete':
      return (
        <DeleteFolderDialog
          key={key}
          folder={dialog.folder}
          onClose={onClose}
          {...(onDeleted ? { onDeleted } : {})}
        />
      );
  }
}

export interface EmojiFieldProps {
  readonly label: string;
  readonly emoji: string;
  readonly onChange: (emoji: string) => void;
}

/** The chosen emoji, with a picker in a popover and a way to clear it. */
export function EmojiField({ label, emoji, onChange }: EmojiFieldProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  return (
    <div className="space-y-1">
      <span className="block text-sm font-medium text-zinc-700 dark:text-zinc-200">{label}</span>
      <div className="flex items-center gap-2">
        <Popover.Root open={open} onOpenChange={setOpen}>
          <Popover.Trigger
            aria-label={label}
            data-testid="folder-emoji-trigger"
            className="inline-flex size-10 items-center justify-center rounded-lg text-xl ring-1 ring-zinc-300 hover:bg-zinc-50 focus-visible:outline-2 focus-visible:outline-brand dark:ring-zinc-600 dark:hover:bg-zinc-800"
          >
            {emoji || '📁'}
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Content
              sideOffset={6}
              className="z-[60] rounded-lg shadow-xl ring-1 ring-zinc-900/10"
            >
              <FolderEmojiPicker
                onPick={(picked) => {
                  onChange(picked);
                  setOpen(false);
                }}
              />
            </Popover.Content>
          </Popover.Portal>
        </Popover.Root>
        {emoji !== '' && (
          <Button
            variant="ghost"
            onClick={() => {
              onChange('');
            }}
          >
            {t('remove_emoji')}
          </Button>
        )}
      </div>
    </div>
  );
}

interface FolderFormDialogProps {
  readonly mode: 'edit' | 'subfolder';
  readonly folder: Folder;
  readonly withColor: boolean;
  readonly onClose: () => void;
}

/** Edits a folder's name and icon, or creates a sub-folder in it. */
function FolderFormDialog({ mode, folder, withColor, onClose }: FolderFormDialogProps) {
  const { t } = useTranslation();
  const actions = useFolderActions();
  const [name, setName] = useState(mode === 'edit' ? folder.name : '');
  const [emoji, setEmoji] = useState(mode === 'edit' ? folder.emoji : '');
  const [color, setColor] = useState(folder.color);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const submit = async (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed === '') {
      setError(t('folder_name_required'));
      return;
    }
    setSaving(true);
    const done =
      mode === 'edit'
        ? await actions.update(folder, { name: trimmed, emoji, ...(withColor ? { color } : {}) })
        : await actions.createSubfolder(folder, { name: trimmed, emoji });
    setSaving(false);
    if (done) onClose();
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={mode === 'edit' ? t('edit_folder') : t('new_subfolder_in', { name: folder.name })}
      testId={mode === 'edit' ? 'edit-folder-dialog' : 'new-subfolder-dialog'}
    >
      <form className="space-y-4" onSubmit={(event) => void submit(event)} noValidate>
        <TextField
          label={t('folder_name')}
          value={name}
          error={error}
          autoFocus
          onChange={(event) => {
            setName(event.target.value);
            setError(null);
          }}
        />
        <EmojiField label={t('folder_icons')} emoji={emoji} onChange={setEmoji} />
        {withColor && (
          <fieldset className="space-y-1">
            <legend className="text-sm font-medium text-zinc-700 dark:text-zinc-200">
              {t('folder_color')}
            </legend>
            <div className="flex flex-wrap gap-1.5">
              {FOLDER_COLORS.map((option) => (
                <label key={option} className="cursor-pointer">
                  <input
                    type="radio"
                    name="folder-color"
                    value={option}
                    checked={color === option}
                    onChange={() => {
                      setColor(option);
                    }}
                    className="peer sr-only"
                    aria-label={option}
                  />
                  <span
                    style={{ backgroundColor: option }}
                    className="block size-6 rounded-full ring-offset-2 peer-checked:ring-2 peer-checked:ring-zinc-800 peer-focus-visible:outline-2 peer-focus-visible:outline-brand dark:peer-checked:ring-zinc-100"
                  />
                </label>
              ))}
            </div>
          </fieldset>
        )}
        <div className="flex justify-end gap-2">
          <Button variant="secondary" onClick={onClose}>
            {t('cancel_text')}
          </Button>
          <Button type="submit" loading={saving}>
            {t('save_text')}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}

interface MoveFolderDialogProps {
  readonly folder: Folder;
  readonly folders: readonly Folder[];
  readonly onClose: () => void;
}

const ROOT_VALUE = 'root';

/** Moves a folder under another one, or to the root; never into itself or below it. */
function MoveFolderDialog({ folder, folders, onClose }: MoveFolderDialogProps) {
  const { t } = useTranslation();
  const actions = useFolderActions();
  const [busy, setBusy] = useState(false);
  const targets = moveTargets(folders, folder.id);

  const choose = async (targetId: number | null) => {
    if (busy) return;
    setBusy(true);
    const done = await actions.move(folder, targetId);
    setBusy(false);
    if (done) onClose();
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={t('move_folder')}
      testId="move-folder-dialog"
    >
      <Command
        label={t('move_folder')}
        filter={(value, search, keywords) =>
          matchesSearch([value, ...(keywords ?? [])].join(' '), search) ? 1 : 0
        }
        className="space-y-2"
      >
        <Command.Input
          aria-label={t('search_folders')}
          placeholder={t('search_folders')}
          className="block w-full rounded-lg border border-zinc-300 bg-white px-3 py-2 text-sm outline-none focus:border-brand focus:ring-2 focus:ring-brand/30 dark:border-zinc-600 dark:bg-zinc-900"
        />
        <Command.List className="max-h-72 overflow-y-auto">
          <Command.Empty className="px-2 py-3 text-sm text-zinc-500">
            {t('no_folders_found')}
          </Command.Empty>
          <Command.Item
            value={ROOT_VALUE}
            keywords={[t('move_to_root')]}
            onSelect={() => void choose(null)}
            className="cursor-pointer rounded-md px-2 py-1.5 text-sm data-[selected=true]:bg-brand-soft"
          >
            {t('move_to_root')}
          </Command.Item>
          {targets.map((target) => (
            <Command.Item
              key={target.folder.id}
              value={`folder-${String(target.folder.id)}`}
              keywords={[target.path]}
              onSelect={() => void choose(target.folder.id)}
              style={{ paddingLeft: 8 + 16 * target.depth }}
              className="cursor-pointer rounded-md py-1.5 pr-2 text-sm data-[selected=true]:bg-brand-soft"
            >
              <span aria-hidden="true">{target.folder.emoji || '📁'}</span> {target.folder.name}
              <span className="sr-only"> ({target.path})</span>
            </Command.Item>
          ))}
        </Command.List>
      </Command>
    </Dialog>
  );
}

interface DeleteFolderDialogProps {
  readonly folder: Folder;
  readonly onClose: () => void;
  readonly onDeleted?: (folder: Folder) => void;
}

/** Asks, then deletes; its environments and sub-folders move to its parent. */
function DeleteFolderDialog({ folder, onClose, onDeleted }: DeleteFolderDialogProps) {
  const { t } = useTranslation();
  const actions = useFolderActions();
  const [busy, setBusy] = useState(false);
  return (
    <AlertDialog.Root
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
    >
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="fixed inset-0 z-40 bg-zinc-950/50" />
        <AlertDialog.Content
          data-testid="delete-folder-dialog"
          className="fixed top-1/2 left-1/2 z-50 w-[min(92vw,26rem)] -translate-x-1/2 -translate-y-1/2 space-y-4 rounded-2xl bg-white p-6 shadow-xl dark:bg-zinc-900"
        >
          <AlertDialog.Title className="text-lg font-semibold text-zinc-900 dark:text-zinc-100">
            {t('do_you_want_to_delete_the_folder', { name: folder.name })}
          </AlertDialog.Title>
          <AlertDialog.Description className="text-sm text-zinc-600 dark:text-zinc-300">
            {t('delete_folder_keeps_contents')}
          </AlertDialog.Description>
          <div className="flex justify-end gap-2">
            <AlertDialog.Cancel asChild>
              <Button variant="secondary">{t('cancel_text')}</Button>
            </AlertDialog.Cancel>
            <Button
              variant="danger"
              loading={busy}
              onClick={() => {
                setBusy(true);
                void actions.remove(folder).then((done) => {
                  setBusy(false);
                  if (!done) return;
                  onClose();
                  onDeleted?.(folder);
                });
              }}
            >
              {t('exclude_item')}
            </Button>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
