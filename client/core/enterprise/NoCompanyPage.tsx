import { useQueryClient } from '@tanstack/react-query';
import { useState, type SubmitEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { toast } from 'sonner';
import { useAuth } from '../session/auth-context';
import { Button } from '../ui/Button';
import { TextField } from '../ui/TextField';
import { useEnterpriseContext } from './enterprise-context';
import { enterpriseService } from './enterprise-service';
import { isRecord } from './enterprise-types';

/** The navigation state that marks a company made by a brand-new user. */
function isNewCompanyFrom(state: unknown): boolean {
  return isRecord(state) && state.is_new_enterprise === true;
}

/** The screen of a user without any company: create one. */
export function NoCompanyPage({
  service = enterpriseService,
}: {
  readonly service?: Pick<typeof enterpriseService, 'create'>;
}) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const queryClient = useQueryClient();
  const { user } = useAuth();
  const { applyEnterpriseState } = useEnterpriseContext();
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [nameError, setNameError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);

  const submit = async (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (name.trim() === '') {
      setNameError(t('company_name_required'));
      return;
    }
    if (!user) return;
    setNameError(null);
    setSending(true);
    try {
      const company = await service.create({
        name: name.trim(),
        user_id: user.id,
        description: description.trim(),
        photo: '',
        links: [],
        is_new_enterprise: isNewCompanyFrom(location.state),
      });
      void queryClient.invalidateQueries({ queryKey: ['enterprises'] });
      toast.success(t('company_registered_successfully'));
      if (company) {
        applyEnterpriseState(company);
        void navigate(`/c/${encodeURIComponent(company.uuid)}`);
      } else {
        void navigate('/');
      }
    } catch {
      toast.error(t('something_went_wrong'));
    } finally {
      setSending(false);
    }
  };

  return (
    <section className="w-full max-w-md space-y-6 rounded-2xl bg-white p-8 shadow-lg ring-1 ring-zinc-900/5 dark:bg-zinc-900 dark:ring-white/10">
      <header className="space-y-1">
        <h1 className="text-2xl font-semibold tracking-tight">{t('no_company_title')}</h1>
        <p className="text-sm text-zinc-600 dark:text-zinc-300">{t('no_company_text')}</p>
      </header>
      <form className="space-y-4" noValidate onSubmit={(event) => void submit(event)}>
        <TextField
          label={t('company_name_label')}
          name="name"
          value={name}
          error={nameError}
          onChange={(event) => {
            setName(event.target.value);
          }}
          autoFocus
        />
        <TextField
          label={t('company_description_label')}
          name="description"
          value={description}
          onChange={(event) => {
            setDescription(event.target.value);
          }}
        />
        <div className="flex flex-col gap-2 sm:flex-row-reverse">
          <Button type="submit" loading={sending} className="sm:flex-1">
            {t('create_company_button')}
          </Button>
          <Button variant="secondary" className="sm:flex-1" onClick={() => void navigate('/')}>
            {t('company_form_back')}
          </Button>
        </div>
      </form>
    </section>
  );
}
