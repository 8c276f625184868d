import { useQueryClient } from '@tanstack/react-query';
import { Globe, Link2, Lock, LogOut, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { isServiceError } from '../../core/api/service-error';
import { useEnterpriseContext } from '../../core/enterprise/enterprise-context';
import { shareLinkFor } from '../../core/host-bridge/desktop-links';
import { useAuth } from '../../core/session/auth-context';
import { Button } from '../../core/ui/Button';
import { ConfirmDialog } from '../environments/ConfirmDialog';
import { environmentService } from '../environments/environment-service';
import type { Environment } from '../environments/environment-types';
import { refreshEnvironmentLists } from '../environments/refresh-caches';
import { useEnvironmentPatch } from '../environments/use-environment-patch';
import { environmentMembersKey } from '../work-keys';
import { canManage, type EnvironmentRole } from './environment-roles';
import { MemberAvatar } from './MemberAvatar';
import type { MemberUser } from './member-types';
import { memberService } from './member-service';
import { PersonPicker } from './PersonPicker';
import { RoleMenu } from './RoleMenu';
import {
  addableUsers,
  DEFAULT_NEW_MEMBER_ROLE,
  leaveStep,
  roleChangeStep,
  roleMenuOptions,
  shareRows,
  type ShareRow,
} from './share-rules';
import { useCompanyUsers, useEnvironmentMembers } from './use-members';

export interface SharePanelProps {
  readonly environment: Environment;
  /** The environment changed on the service (visibility, the caller's own role). */
  readonly onEnvironmentChanged: () => void;
  /** The caller left the environment. */
  readonly onLeft: () => void;
}

type Pending =
  | { readonly kind: 'demote'; readonly row: ShareRow; readonly role: EnvironmentRole }
  | { readonly kind: 'only-owner' }
  | { readonly kind: 'leave' };

/** Visibility, people with access and their roles, adding people, leaving, the link. */
export function SharePanel({ environment, onEnvironmentChanged, onLeft }: SharePanelProps) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const { enterprise } = useEnterpriseContext();
  const { user } = useAuth();
  const patchEnvironment = useEnvironmentPatch();
  const members = useEnvironmentMembers(environment.id);
  const companyUsers = useCompanyUsers();
  const [permission, setPermission] = useState(environment.permission);
  const [seenPermission, setSeenPermission] = useState(environment.permission);
  const [pending, setPending] = useState<Pending | null>(null);
  const [busy, setBusy] = useState(false);
  const [person, setPerson] = useState<MemberUser | null>(null);
  const [newRole, setNewRole] = useState<EnvironmentRole>(DEFAULT_NEW_MEMBER_ROLE);

  // A newer record from the service wins over the local switch.
  if (seenPermission !== environment.permission) {
    setSeenPermission(environment.permission);
    setPermission(environment.permission);
  }

  const companyId = enterprise?.id ?? 0;
  const callerId = user?.id ?? -1;
  const memberList = members.data ?? [];
  const rows = shareRows(memberList, companyUsers.data ?? [], permission);
  const own = memberList.find((member) => member.user.id === callerId);
  const callerRole = own ? own.role_environment : environment.user_permission?.role_environment;
  const manages = canManage(callerRole);
  const options = roleMenuOptions(callerRole);

  const refreshMembers = () => {
    void queryClient.invalidateQueries({ queryKey: environmentMembersKey(environment.id) });
    refreshEnvironmentLists(queryClient, companyId);
  };
  const failureNotice = (failure: unknown) =>
    isServiceError(failure) && failure.status === 422 && failure.message
      ? failure.message
      : t('share_dialog.error');

  const setRole = async (userId: number, role: EnvironmentRole) => {
    setBusy(true);
    try {
      const message = await memberService.setRole(environment.id, userId, role);
      toast.success(message || t('share_dialog.role_saved'));
      if (userId === callerId) onEnvironmentChanged();
      return true;
    } catch (failure) {
      toast.error(failureNotice(failure));
      return false;
    } finally {
      setBusy(false);
      refreshMembers();
    }
  };

  const pickRole = (row: ShareRow, role: EnvironmentRole) => {
    const step = roleChangeStep(memberList, callerId, row, role);
    if (step === 'apply') void setRole(row.user.id, role);
    else if (step === 'confirm-demotion') setPending({ kind: 'demote', row, role });
    else if (step === 'blocked-only-owner') setPending({ kind: 'only-owner' });
  };

  const addPerson = async () => {
    if (!person) return;
    if (await setRole(person.id, newRole)) {
      setPerson(null);
      setNewRole(DEFAULT_NEW_MEMBER_ROLE);
    }
  };

  const removeMember = async (row: ShareRow) => {
    try {
      await memberService.remove(environment.id, row.user.id);
      toast.success(
        row.user.name ? `${row.user.name}${t(' removido do ambiente')}` : t('Removido do ambiente'),
      );
    } catch (failure) {
      toast.error(failureNotice(failure));
    } finally {
      refreshMembers();
    }
  };

  const leave = async () => {
    setBusy(true);
    try {
      await memberService.remove(environment.id, callerId);
      setPending(null);
      refreshMembers();
      onLeft();
    } catch (failure) {
      toast.error(failureNotice(failure));
    } finally {
      setBusy(false);
    }
  };

  const toggleVisibility = async () => {
    const before = permission;
    const next = before === 'public' ? 'private' : 'public';
    setPermission(next);
    try {
      await patchEnvironment(environment.id, { permission: next }, () =>
        environmentService.setVisibility(environment.id, next, environment.only_member),
      );
      onEnvironmentChanged();
      refreshMembers();
    } catch {
      setPermission(before);
      toast.error(t('share_dialog.error'));
    }
  };

  const copyLink = async () => {
    const link = shareLinkFor(`/c/${enterprise?.uuid ?? ''}/e/${environment.uuid}/k`);
    try {
      await navigator.clipboard.writeText(link);
      toast.success(t('link_copied_successfully'));
    } catch {
      toast.error(t('error_copying'));
    }
  };

  const isPublic = permission === 'public';
  return (
    <div className="space-y-4" data-testid="share-panel">
      <div className="flex items-start gap-3 rounded-xl bg-zinc-50 p-3 dark:bg-zinc-800/60">
        {isPublic ? (
          <Globe className="mt-0.5 size-5 text-zinc-500" aria-hidden="true" />
        ) : (
          <Lock className="mt-0.5 size-5 text-zinc-500" aria-hidden="true" />
        )}
        <div className="min-w-0 flex-1">
          <p className="text-sm font-medium text-zinc-900 dark:text-zinc-100">
            {t(isPublic ? 'share_dialog.public_title' : 'share_dialog.private_title')}
          </p>
          <p className="text-xs text-zinc-600 dark:text-zinc-300">
            {t(isPublic ? 'share_dialog.public_description' : 'share_dialog.private_description')}
          </p>
        </div>
        <button
          type="button"
          role="switch"
          aria-checked={!isPublic}
          aria-label={t('share_dialog.private_switch')}
          disabled={!manages}
          data-testid="visibility-switch"
          onClick={() => void toggleVisibility()}
          className="relative inline-flex h-6 w-11 shrink-0 items-center rounded-full bg-zinc-300 transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand disabled:cursor-not-allowed disabled:opacity-60 aria-checked:bg-brand dark:bg-zinc-600"
        >
          <span
            aria-hidden="true"
            className={`inline-block size-5 rounded-full bg-white shadow transition-transform ${isPublic ? 'translate-x-0.5' : 'translate-x-5.5'}`}
          />
        </button>
      </div>

      {manages && (
        <div className="space-y-2" data-testid="add-people">
          <PersonPicker
            people={addableUsers(memberList, companyUsers.data ?? [])}
            chosen={person}
            onChoose={setPerson}
          />
          <div className="flex items-center justify-between gap-2">
            <p className="min-w-0 truncate text-sm text-zinc-700 dark:text-zinc-200">
              {person ? person.name : t('share_dialog.nobody_chosen')}
            </p>
            <RoleMenu
              role={newRole}
              options={options}
              onSelect={setNewRole}
              label={t('share_dialog.new_member_role')}
            />
            <Button disabled={person === null} loading={busy} onClick={() => void addPerson()}>
              {t('share_dialog.add')}
            </Button>
          </div>
        </div>
      )}

      <div>
        <p className="mb-1 text-sm font-medium text-zinc-700 dark:text-zinc-200">
          {t('share_dialog.people_with_access')}
        </p>
        {members.isPending ? (
          <p className="text-sm text-zinc-500">{t('loading')}</p>
        ) : (
          <ul className="divide-y divide-zinc-100 dark:divide-zinc-800" data-testid="share-list">
            {rows.map((row) => {
              const isSelf = row.user.id === callerId;
              return (
                <li
                  key={row.user.id}
                  data-testid="share-row"
                  data-implicit={row.implicit ? 'true' : 'false'}
                  className="flex items-center gap-2 py-2"
                >
                  <MemberAvatar user={row.user} />
                  <div className="min-w-0 flex-1">
                    <p className="truncate text-sm text-zinc-900 dark:text-zinc-100">
                      {row.user.name}
                      {isSelf && ` ${t('share_dialog.you')}`}
                    </p>
                    <p className="truncate text-xs text-zinc-500 dark:text-zinc-400">
                      {row.implicit ? t('share_dialog.implicit_member') : row.user.email}
                    </p>
                  </div>
                  {manages ? (
                    <RoleMenu
                      role={row.role}
                      options={options}
                      onSelect={(role) => {
                        pickRole(row, role);
                      }}
                      label={t('share_dialog.role_of', { name: row.user.name || row.user.email })}
                      disabled={busy}
                    />
                  ) : (
                    <span className="px-2 text-sm text-zinc-600 dark:text-zinc-300">
                      {t(`environment.permission.${row.role}.title`)}
                    </span>
                  )}
                  {!row.implicit && isSelf && (
                    <Button
                      variant="ghost"
                      className="px-2"
                      onClick={() => {
                        setPending(
                          leaveStep(memberList, callerId) === 'confirm'
                            ? { kind: 'leave' }
                            : { kind: 'only-owner' },
                        );
                      }}
                    >
                      <LogOut className="size-4" aria-hidden="true" />
                      {t('Sair do ambiente')}
                    </Button>
                  )}
                  {!row.implicit && !isSelf && manages && (
                    <button
                      type="button"
                      aria-label={t('share_dialog.remove_member', {
                        name: row.user.name || row.user.email,
                      })}
                      onClick={() => void removeMember(row)}
                      className="rounded-md p-1.5 text-zinc-500 hover:bg-zinc-100 hover:text-red-600 focus-visible:outline-2 focus-visible:outline-brand dark:hover:bg-zinc-800"
                    >
                      <Trash2 className="size-4" aria-hidden="true" />
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </div>

      {manages && (
        <Button variant="secondary" onClick={() => void copyLink()}>
          <Link2 className="size-4" aria-hidden="true" />
          {t('share_dialog.copy_link')}
        </Button>
      )}

      <ConfirmDialog
        open={pending?.kind === 'demote'}
        title={t('Rebaixar seu acesso?')}
        description={t('share_dialog.demotion_description')}
        cancelLabel={t('Cancelar')}
        confirmLabel={t('Prosseguir assim mesmo')}
        danger
        busy={busy}
        testId="demotion-dialog"
        onCancel={() => {
          setPending(null);
        }}
        onConfirm={() => {
          if (pending?.kind !== 'demote') return;
          const { row, role } = pending;
          setPending(null);
          void setRole(row.user.id, role);
        }}
      >
        <ul className="list-disc space-y-1 pl-5 text-sm text-zinc-700 dark:text-zinc-200">
          <li>{t('Gerenciar membros e cargos')}</li>
          <li>{t('Alterar as configurações e a visibilidade')}</li>
          <li>{t('Adicionar e remover pessoas')}</li>
        </ul>
      </ConfirmDialog>
      <ConfirmDialog
        open={pending?.kind === 'only-owner'}
        title={t('Você é o único com Acesso completo')}
        description={t('share_dialog.only_owner_description')}
        confirmLabel={t('Entendi')}
        testId="only-owner-dialog"
        onCancel={() => {
          setPending(null);
        }}
        onConfirm={() => {
          setPending(null);
        }}
      />
      <ConfirmDialog
        open={pending?.kind === 'leave'}
        title={t('Sair do ambiente')}
        description={t('share_dialog.leave_description')}
        cancelLabel={t('Cancelar')}
        confirmLabel={t('Sair')}
        danger
        busy={busy}
        testId="leave-dialog"
        onCancel={() => {
          setPending(null);
        }}
        onConfirm={() => void leave()}
      />
    </div>
  );
}
