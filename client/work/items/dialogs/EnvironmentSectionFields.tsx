import { useQuery } from '@tanstack/react-query';
import { useEffect, useId, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { environmentService } from '../../environments/environment-service';
import { boardSections } from '../../sections/section-order';
import { sectionService } from '../../sections/section-service';
import { environmentsByPermissionKey, pipelinesKey } from '../../work-keys';

const SELECT =
  'block w-full rounded-lg border border-zinc-300 bg-white px-3 py-2 text-sm text-zinc-900 outline-none focus:border-brand focus:ring-2 focus:ring-brand/30 disabled:bg-zinc-100 dark:border-zinc-600 dark:bg-zinc-900 dark:text-zinc-100';

/**
 * An environment (where the user holds "edit", unless `lockedName` fixes it) and one of its
 * sections; when the environment changes, `preferredSectionId` or else the first section is chosen.
 */
export function EnvironmentSectionFields({
  environmentId,
  sectionId,
  lockedName,
  preferredSectionId,
  onEnvironment,
  onSection,
}: {
  readonly environmentId: number | null;
  readonly sectionId: number | null;
  readonly lockedName?: string;
  readonly preferredSectionId?: number;
  readonly onEnvironment: (id: number | null) => void;
  readonly onSection: (id: number | null) => void;
}) {
  const { t } = useTranslation();
  const environmentField = useId();
  const sectionField = useId();
  const environments = useQuery({
    queryKey: environmentsByPermissionKey('edit'),
    queryFn: () => environmentService.byPermission('edit'),
    enabled: lockedName === undefined,
  });
  const sections = useQuery({
    queryKey: pipelinesKey(environmentId ?? 0),
    queryFn: () => sectionService.list(environmentId ?? 0),
    enabled: environmentId !== null,
  });
  const shown = useMemo(
    () => (environmentId === null ? [] : boardSections(sections.data ?? [])),
    [environmentId, sections.data],
  );
  useEffect(() => {
    if (shown.length === 0 || shown.some((section) => section.id === sectionId)) return;
    const preferred = shown.find((section) => section.id === preferredSectionId);
    onSection((preferred ?? shown[0])?.id ?? null);
  }, [shown, sectionId, preferredSectionId, onSection]);

  return (
    <div className="grid grid-cols-2 gap-3">
      <div className="space-y-1">
        <label htmlFor={environmentField} className="block text-sm font-medium">
          {t('Ambiente')}
        </label>
        {lockedName !== undefined ? (
          <input
            id={environmentField}
            className={SELECT}
            value={lockedName}
            readOnly
            aria-describedby={`${environmentField}-locked`}
          />
        ) : (
          <select
            id={environmentField}
            className={SELECT}
            value={environmentId ?? ''}
            onChange={(event) => {
              onEnvironment(event.target.value === '' ? null : Number(event.target.value));
              onSection(null);
            }}
          >
            <option value="">{t('select_an_environment')}</option>
            {(environments.data ?? []).map((environment) => (
              <option key={environment.id} value={environment.id}>
                {environment.name}
              </option>
            ))}
          </select>
        )}
        {lockedName !== undefined && (
          <p id={`${environmentField}-locked`} className="text-xs text-zinc-500">
            {t('create_task_locked_environment')}
          </p>
        )}
      </div>
      <div className="space-y-1">
        <label htmlFor={sectionField} className="block text-sm font-medium">
          {t('pipeline')}
        </label>
        <select
          id={sectionField}
          className={SELECT}
          value={sectionId ?? ''}
          disabled={environmentId === null}
          onChange={(event) => {
            onSection(event.target.value === '' ? null : Number(event.target.value));
          }}
        >
          <option value="">{t('select_a_pipeline')}</option>
          {shown.map((section) => (
            <option key={section.id} value={section.id}>
              {section.name}
            </option>
          ))}
        </select>
      </div>
    </div>
  );
}
