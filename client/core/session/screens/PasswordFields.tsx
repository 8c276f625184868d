import { useState, type SubmitEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { TextField } from '../../ui/TextField';
import { isAcceptedSignUpPassword } from '../validation';

/**
 * The message key for a new password and its confirmation, or null when they are fine. A new
 * password follows the sign-up rule, with the same message.
 */
export function newPasswordProblem(password: string, confirm: string): string | null {
  if (!isAcceptedSignUpPassword(password)) return 'error_password_requirements';
  if (password !== confirm) return 'passwords_mismatch';
  return null;
}

export interface NewPasswordFormProps {
  /** Sends the new password; the form clears itself when it resolves true. */
  readonly onSubmit: (password: string) => Promise<boolean>;
}

/** New password and its confirmation (forgotten password and reset by link). */
export function NewPasswordForm({ onSubmit }: NewPasswordFormProps) {
  const { t } = useTranslation();
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const [sending, setSending] = useState(false);

  const submit = async (event: SubmitEvent<HTMLFormElement>) => {
    event.preventDefault();
    const found = newPasswordProblem(password, confirm);
    setProblem(found);
    if (found) return;
    setSending(true);
    const done = await onSubmit(password);
    setSending(false);
    if (done) {
      setPassword('');
      setConfirm('');
    }
  };

  return (
    <form noValidate onSubmit={(event) => void submit(event)} className="space-y-4">
      <TextField
        label={t('new_password_label')}
        type="password"
        name="new-password"
        autoComplete="new-password"
        value={password}
        error={problem === 'error_password_requirements' ? t(problem) : null}
        onChange={(event) => {
          setPassword(event.target.value);
        }}
      />
      <TextField
        label={t('confirm_password_label')}
        type="password"
        name="confirm-password"
        autoComplete="new-password"
        value={confirm}
        error={problem === 'passwords_mismatch' ? t(problem) : null}
        onChange={(event) => {
          setConfirm(event.target.value);
        }}
      />
      <Button type="submit" loading={sending} className="w-full">
        {t('change_password_button')}
      </Button>
    </form>
  );
}
