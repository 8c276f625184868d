import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { useAuth } from '../session/auth-context';
import { CompanyAvatar } from './CompanyAvatar';
import { invalidateCompanyLists, NEW_COMPANY_NAME } from './create-company';
import { useEnterpriseContext } from './enterprise-context';
import { enterpriseService } from './enterprise-service';
import { clearEnvironment } from './enterprise-storage';
import { companyName, type Company, type CompanyListEntry } from './enterprise-types';
import { useEnterprises } from './use-enterprises';

/** The menus close first; the switch starts this much later. */
export const SWITCH_DELAY_MS = 50;

/** The entries whose company name contains the text, ignoring case. */
export function filterCompanies(
  entries: readonly CompanyListEntry[],
  text: string,
): CompanyListEntry[] {
  const wanted = text.trim().toLocaleLowerCase();
  if (wanted === '') return [...entries];
  return entries.filter((entry) =>
    companyName(entry.enterprise).toLocaleLowerCase().includes(wanted),
  );
}

export interface CompanySwitcherProps {
  /** Closes the menus that hold the switcher. */
  readonly onClose: () => void;
}

/** The user's companies with a filter by name; choosing one switches to it. */
export function CompanySwitcher({ onClose }: CompanySwitcherProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const { user } = useAuth();
  const {
    enterprise,
    isManualEnterpriseSwitching,
    beginManualEnterpriseSwitch,
    handleEnterpriseChange,
    applyEnterpriseState,
  } = useEnterpriseContext();
  const companies = useEnterprises();
  const [filter, setFilter] = useState('');
  const [creating, setCreating] = useState(false);
  const entries = filterCompanies(companies.data ?? [], filter);

  const choose = (company: Company) => {
    if (isManualEnterpriseSwitching) return;
    onClose();
    if (company.id === enterprise?.id) return;
    setTimeout(() => {
      void (async () => {
        beginManualEnterpriseSwitch(company.id);
        try {
          await enterpriseService.switchTo(company.id);
        } catch (error) {
          console.error('[Enterprise] switch failed', error);
          toast.error(t('something_went_wrong'));
          return;
        }
        clearEnvironment();
        void handleEnterpriseChange(company);
        void navigate(`/c/${encodeURIComponent(company.uuid)}`);
      })();
    }, SWITCH_DELAY_MS);
  };

  const addNew = async () => {
    if (!user || creating) return;
    setCreating(true);
    try {
      const company = await enterpriseService.create({
        name: NEW_COMPANY_NAME,
        user_id: user.id,
        description: 'description',
        photo: '',
        links: [],
        is_new_enterprise: true,
      });
      invalidateCompanyLists(queryClient);
      if (!company) return;
      onClose();
      beginManualEnterpriseSwitch(company.id);
      await enterpriseService.switchTo(company.id);
      applyEnterpriseState(company);
      void navigate(`/c/${encodeURIComponent(company.uuid)}`);
    } catch (error) {
      console.error('[Enterprise] company creation failed', error);
    } finally {
      setCreating(false);
    }
  };

  return (
    <div data-testid="company-switcher" className="space-y-2">
      <input
        data-testid="company-filter"
        type="search"
        value={filter}
        placeholder={t('search_workspace')}
        aria-label={t('search_workspace')}
        onChange={(event) => {
          setFilter(event.target.value);
        }}
        className="block w-full rounded-md border border-zinc-300 bg-white px-2.5 py-1.5 text-sm outline-none focus:border-brand focus:ring-2 focus:ring-brand/30 dark:border-zinc-600 dark:bg-zinc-800"
      />
      <ul className="max-h-56 space-y-0.5 overflow-y-auto" aria-label={t('workspaces')}>
        {entries.map(({ enterprise: company }) => {
          const current = company.id === enterprise?.id;
          return (
            <li key={company.id}>
              <button
                type="button"
                data-testid="company-option"
                data-uuid={company.uuid}
                aria-current={current ? 'true' : undefined}
                disabled={isManualEnterpriseSwitching}
                onClick={() => {
                  choose(company);
                }}
                className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-zinc-100 disabled:opacity-60 dark:hover:bg-zinc-800 ${current ? 'font-semibold' : ''}`}
              >
                <CompanyAvatar company={company} className="size-6" />
                <span className="min-w-0 flex-1 truncate">{companyName(company)}</span>
                {current && <span aria-hidden="true">✓</span>}
              </button>
            </li>
          );
        })}
        {entries.length === 0 && !companies.isPending && (
          <li className="px-2 py-1.5 text-sm text-zinc-600 dark:text-zinc-400">
            {t('no_workspace_found')}
          </li>
        )}
      </ul>
      <div className="flex flex-col gap-0.5 border-t border-zinc-200 pt-2 dark:border-zinc-700">
        <button
          type="button"
          disabled={creating}
          onClick={() => void addNew()}
          className="rounded-md px-2 py-1.5 text-left text-sm hover:bg-zinc-100 disabled:opacity-60 dark:hover:bg-zinc-800"
        >
          + {t('add_new')}
        </button>
        <button
          type="button"
          onClick={() => {
            onClose();
            void navigate('/manage-enterprises');
          }}
          className="rounded-md px-2 py-1.5 text-left text-sm hover:bg-zinc-100 dark:hover:bg-zinc-800"
        >
          {t('workspaces')}
        </button>
      </div>
    </div>
  );
}
