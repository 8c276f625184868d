import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { isServiceError } from '../../core/api/service-error';
import {
  cardFieldValuesKey,
  emptyFieldsHiddenKey,
  FIELD_DEFINITIONS_STALE_MS,
  fieldDefinitionsKey,
} from '../work-keys';
import { fieldService } from './field-service';
import type { FieldDefinition, FieldValue } from './field-types';
import {
  withEntry,
  writeFieldValue,
  type ValueChange,
  type ValueWriteContext,
} from './value-write';

/** An environment's field definitions: a minute fresh, not reloaded on focus or reconnect. */
export function useFieldDefinitions(environmentId: number | null) {
  return useQuery({
    queryKey: fieldDefinitionsKey(environmentId ?? 0),
    queryFn: () => fieldService.definitions(environmentId ?? 0),
    enabled: environmentId !== null,
    staleTime: FIELD_DEFINITIONS_STALE_MS,
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
}

/** Whether the environment's detail leaves empty fields out. */
export function useEmptyFieldsHidden(environmentId: number | null) {
  return useQuery({
    queryKey: emptyFieldsHiddenKey(environmentId ?? 0),
    queryFn: () => fieldService.emptyFieldsHidden(environmentId ?? 0),
    enabled: environmentId !== null,
    staleTime: FIELD_DEFINITIONS_STALE_MS,
  });
}

/** An item's values as the editors hold them. */
export function useCardFieldValues(cardId: number) {
  return useQuery({
    queryKey: cardFieldValuesKey(cardId),
    queryFn: async () => (await fieldService.findByCard(cardId)).content,
    enabled: cardId > 0 && Number.isInteger(cardId),
  });
}

export function messageOf(failure: unknown, fallback: string): string {
  if (isServiceError(failure) && failure.message) return failure.message;
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

/** The context the value routine needs for one field of one item, the editors' state included. */
export function useValueContext() {
  const queryClient = useQueryClient();
  return useCallback(
    (cardId: number, definition: FieldDefinition, current: FieldValue | undefined) =>
      ({
        queryClient,
        cardId,
        definition,
        current,
        applyToEditor: (value) => {
          queryClient.setQueryData<FieldValue[]>(cardFieldValuesKey(cardId), (list) =>
            withEntry(list ?? [], definition.id, value ? { ...value } : null, definition.sort).map(
              (entry) => entry as FieldValue,
            ),
          );
        },
      }) satisfies ValueWriteContext,
    [queryClient],
  );
}

/** Writes one value through the value routine; a failure (already rolled back) is announced. */
export function useWriteFieldValue(cardId: number) {
  const { t } = useTranslation();
  const contextFor = useValueContext();
  return useCallback(
    async (definition: FieldDefinition, current: FieldValue | undefined, change: ValueChange) => {
      try {
        await writeFieldValue(contextFor(cardId, definition, current), change);
      } catch (failure) {
        toast.error(messageOf(failure, t('you_dont_have_permission')));
      }
    },
    [cardId, contextFor, t],
  );
}
