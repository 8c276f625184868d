import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { isServiceError } from '../../core/api/service-error';
import { optimisticWrite } from '../optimistic-write';
import { pipelinesKey } from '../work-keys';
import { moveSection, sectionMoveIndex } from './section-order';
import { sectionService } from './section-service';
import type { Pipeline } from './section-types';

/** A section shown before the service created it; its controls wait for the real id. */
export const PLACEHOLDER_FIELD = 'placeholder';

export function isPlaceholder(section: Pipeline): boolean {
  return section[PLACEHOLDER_FIELD] === true;
}

export type BoardSectionsService = Pick<
  typeof sectionService,
  'list' | 'create' | 'update' | 'move' | 'setHidden' | 'remove'
>;

export interface NewSection {
  readonly name: string;
  readonly color: string;
  readonly photo: string;
}

/**
 * The sections of an environment's board and the changes made from it. Each change is written to
 * the cache first and put back, with its notice, when the service refuses it.
 */
export function useBoardSections(
  environmentId: number,
  companyId: number,
  service: BoardSectionsService = sectionService,
) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const key = pipelinesKey(environmentId);
  const query = useQuery({
    queryKey: key,
    queryFn: () => service.list(environmentId),
    staleTime: 0,
    refetchOnMount: 'always',
  });

  const list = () => queryClient.getQueryData<Pipeline[]>(key) ?? [];
  const write = (change: (sections: Pipeline[]) => Pipeline[]) => () => {
    queryClient.setQueryData<Pipeline[]>(key, (sections) => change(sections ?? []));
  };
  const replace = (id: number, change: Partial<Pipeline>) =>
    write((sections) =>
      sections.map((section) => (section.id === id ? { ...section, ...change } : section)),
    );
  const updateBody = (section: Pipeline, change: Partial<NewSection>) => ({
    name: section.name,
    sort: section.sort,
    enterprise_id: companyId,
    environment_id: environmentId,
    color: section.color,
    photo: section.photo,
    ...change,
  });

  /** Runs a cache write and its request, telling how it went; null when it was refused. */
  const attempt = async <T>(
    change: () => void,
    request: () => Promise<T>,
    notices: { readonly ok: string; readonly failed: (error: unknown) => string },
  ): Promise<{ readonly answer: T } | null> => {
    try {
      const answer = await optimisticWrite(queryClient, [key], change, request);
      toast.success(t(notices.ok));
      return { answer };
    } catch (error) {
      toast.error(t(notices.failed(error)));
      return null;
    }
  };
  const accepted = async (outcome: Promise<unknown>) => (await outcome) !== null;

  const create = async ({ name, color, photo }: NewSection): Promise<boolean> => {
    const ids = new Set(list().map((section) => section.id));
    let placeholderId = Date.now();
    while (ids.has(placeholderId)) placeholderId += 1;
    const placeholder: Pipeline = {
      id: placeholderId,
      name,
      sort: placeholderId,
      color,
      photo,
      hide: 0,
      only_responsable_card: 0,
      column_order: [],
      environment_id: environmentId,
      enterprise_id: companyId,
      [PLACEHOLDER_FIELD]: true,
    };
    const outcome = await attempt(
      write((sections) => [...sections, placeholder]),
      () =>
        service.create({
          name,
          enterprise_id: companyId,
          environment_id: environmentId,
          color,
          hide: 0,
          photo,
        }),
      { ok: 'Coluna cadastrada com sucesso!', failed: () => 'Erro ao criar coluna.' },
    );
    if (!outcome) return false;
    if (outcome.answer) {
      const { id, sort } = outcome.answer;
      write((sections) =>
        sections.map((section) =>
          section.id === placeholderId
            ? { ...section, id, sort, [PLACEHOLDER_FIELD]: false }
            : section,
        ),
      )();
    } else {
      await queryClient.invalidateQueries({ queryKey: key });
    }
    return true;
  };

  const sectionUpdate = (section: Pipeline, change: Partial<NewSection>, ok: string) =>
    accepted(
      attempt(
        replace(section.id, change),
        () => service.update(section.id, updateBody(section, change)),
        { ok, failed: () => 'Erro ao atualizar coluna' },
      ),
    );

  const rename = (section: Pipeline, name: string) => {
    const trimmed = name.trim();
    if (trimmed === '' || trimmed === section.name) return Promise.resolve(false);
    return sectionUpdate(section, { name: trimmed }, 'Pipeline updated successfully!');
  };

  /** A colour replaces the icon; an emoji keeps the colour. */
  const setColor = (section: Pipeline, color: string) =>
    sectionUpdate(section, { color, photo: '' }, 'pipeline_color_updated_successfully');
  const setEmoji = (section: Pipeline, photo: string) =>
    sectionUpdate(section, { photo }, 'pipeline_icon_updated_successfully');

  const hide = (section: Pipeline) =>
    accepted(
      attempt(replace(section.id, { hide: 1 }), () => service.setHidden(section.id, 1), {
        ok: 'pipeline_hidden_successfully',
        failed: () => 'Erro ao atualizar coluna',
      }),
    );

  const remove = (section: Pipeline) =>
    accepted(
      attempt(
        write((sections) => sections.filter((entry) => entry.id !== section.id)),
        () => service.remove(section.id),
        {
          ok: 'Coluna deletada com sucesso!',
          failed: (error) =>
            isServiceError(error) && error.status === 422
              ? 'error_column_leads'
              : 'Erro ao deletar coluna.',
        },
      ),
    );

  /** Moves a section given the shown columns in their new order. */
  const move = (sectionId: number, shownInNewOrder: readonly number[]) => {
    const index = sectionMoveIndex(list(), shownInNewOrder, sectionId);
    if (index < 0) return Promise.resolve(false);
    return accepted(
      attempt(
        write((sections) => moveSection(sections, sectionId, index)),
        () =>
          service.move(sectionId, {
            sort: index,
            enterprise_id: companyId,
            environment_id: environmentId,
          }),
        {
          ok: 'Coluna reordenada!',
          failed: () => 'Falha ao atualizar a ordem. Mudança revertida.',
        },
      ),
    );
  };

  return { query, create, rename, setColor, setEmoji, hide, remove, move };
}
