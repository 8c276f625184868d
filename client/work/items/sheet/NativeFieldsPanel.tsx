import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import * as Popover from '@radix-ui/react-popover';
import { format } from 'date-fns';
import { ChevronDown, ChevronRight, Plus } from 'lucide-react';
import { useId, useState, type ReactNode } from 'react';
import { DayPicker } from 'react-day-picker';
import { useTranslation } from 'react-i18next';
import PhoneInput from 'react-phone-number-input';
import 'react-phone-number-input/style.css';
import type { Environment } from '../../environments/environment-types';
import { FieldValueEditor } from '../../fields/FieldValueEditor';
import { NewFieldDialog } from '../../fields/NewFieldDialog';
import { phoneInputValue, phoneSave, whatsappChatLink } from '../../fields/phone-rule';
import {
  useCardFieldValues,
  useEmptyFieldsHidden,
  useFieldDefinitions,
  useWriteFieldValue,
} from '../../fields/use-fields';
import { EDITOR_BOX } from '../../fields/editors/editor-props';
import { PRIORITIES, PRIORITY_STYLES, type Card, type Priority } from '../card-types';
import { detailFields, dueDay, isOverdue, shownInDetail } from './native-rows';
import { useNativeWrite } from './use-native-write';

export interface NativeFieldsPanelProps {
  readonly card: Card;
  /** The environment the item is seen in; null for a private item. */
  readonly environment: Environment | null;
  readonly canEdit: boolean;
  /** The environment has a WhatsApp number: no click-to-chat link then. */
  readonly hasWhatsapp?: boolean;
  readonly statusSlot?: ReactNode;
  readonly assigneesSlot?: ReactNode;
  readonly labelsSlot?: ReactNode;
}

function Row({ label, children }: { label: ReactNode; children: ReactNode }) {
  const id = useId();
  return (
    <div className="grid grid-cols-[8rem_1fr] items-start gap-2 py-1">
      <span id={id} className="pt-1 text-sm text-zinc-600 dark:text-zinc-300">
        {label}
      </span>
      <div aria-labelledby={id} role="group" className="min-w-0">
        {children}
      </div>
    </div>
  );
}

function Group({ title, count, children }: { title: string; count: number; children: ReactNode }) {
  const [open, setOpen] = useState(true);
  const id = useId();
  return (
    <section className="border-t border-zinc-200 pt-2 dark:border-zinc-800">
      <h3>
        <button
          type="button"
          aria-expanded={open}
          aria-controls={id}
          className="flex w-full items-center gap-1 rounded text-sm font-semibold focus-visible:outline-2"
          onClick={() => {
            setOpen(!open);
          }}
        >
          {open ? (
            <ChevronDown aria-hidden className="size-4" />
          ) : (
            <ChevronRight aria-hidden className="size-4" />
          )}
          {title} <span className="text-zinc-500">({count})</span>
        </button>
      </h3>
      <div id={id} hidden={!open}>
        {children}
      </div>
    </section>
  );
}

/** A text box that saves when it loses the focus, read-only below "edit". */
function BlurBox({
  stored,
  label,
  readOnly,
  multiline = false,
  onSave,
}: {
  stored: string;
  label: string;
  readOnly: boolean;
  multiline?: boolean;
  onSave: (text: string) => void;
}) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState<string | null>(null);
  const text = draft ?? stored;
  const props = {
    'aria-label': label,
    className: EDITOR_BOX,
    placeholder: t('empty_text'),
    readOnly,
    value: text,
    onChange: (event: { target: { value: string } }) => {
      setDraft(event.target.value);
    },
    onBlur: () => {
      setDraft(null);
      if (text !== stored) onSave(text);
    },
  };
  return multiline ? <textarea rows={3} {...props} /> : <input {...props} />;
}

function PhoneRow({
  card,
  readOnly,
  hasWhatsapp,
  onSave,
}: {
  card: Card;
  readOnly: boolean;
  hasWhatsapp: boolean;
  onSave: (digits: string) => void;
}) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState<string | null>(null);
  const link = whatsappChatLink(card.phone, hasWhatsapp);
  const locked = readOnly || card.phone_block;
  return (
    <div className="flex items-center gap-2">
      <PhoneInput
        aria-label={t('phone_number')}
        className={`${EDITOR_BOX} flex gap-2 [&_input]:bg-transparent [&_input]:outline-none`}
        defaultCountry="BR"
        countryOptionsOrder={['BR', '|', '...']}
        international
        disabled={locked}
        value={draft ?? phoneInputValue(card.phone)}
        onChange={(value) => {
          setDraft(value ?? '');
        }}
        onBlur={() => {
          if (draft === null) return;
          const decision = phoneSave(draft);
          setDraft(null);
          if (decision.save && decision.stored !== card.phone) onSave(decision.stored);
        }}
      />
      {link && (
        <a
          className="text-sm text-brand underline"
          href={link}
          target="_blank"
          rel="noreferrer noopener"
        >
          WhatsApp
        </a>
      )}
    </div>
  );
}

function shownMoment(moment: string | null): string {
  const day = moment ? new Date(moment.replace(' ', 'T')) : null;
  return day && !Number.isNaN(day.getTime()) ? format(day, 'dd/MM/yyyy HH:mm') : '';
}

/** The native fields of an item's side panel, then its custom fields and labels. */
export function NativeFieldsPanel({
  card,
  environment,
  canEdit,
  hasWhatsapp = false,
  statusSlot,
  assigneesSlot,
  labelsSlot,
}: NativeFieldsPanelProps) {
  const { t } = useTranslation();
  const write = useNativeWrite(card);
  const environmentId = environment?.id ?? null;
  const definitions = useFieldDefinitions(environmentId);
  const values = useCardFieldValues(card.id);
  const hideEmpty = useEmptyFieldsHidden(environmentId);
  const writeValue = useWriteFieldValue(card.id);
  const [creating, setCreating] = useState(false);
  const readOnly = !canEdit;
  const shown = (key: string) => shownInDetail(environment, key);
  const custom = detailFields(
    definitions.data ?? [],
    values.data ?? [],
    environment,
    hideEmpty.data?.hidden ?? false,
  );
  const due = dueDay(card.due_date);
  const priority = card.priority;

  const standard: [string, string, ReactNode][] = [
    [
      'title',
      t('rename_card'),
      <BlurBox
        key="t"
        label={t('rename_card')}
        stored={card.title}
        readOnly={readOnly}
        onSave={(title) => void write({ title })}
      />,
    ],
    ['status', t('status_text'), statusSlot],
    ['responsibles', t('responsibles'), assigneesSlot],
    [
      'email',
      t('e_mail'),
      <BlurBox
        key="e"
        label={t('e_mail')}
        stored={card.email}
        readOnly={readOnly}
        onSave={(email) => void write({ email })}
      />,
    ],
    [
      'phone',
      t('phone_number'),
      <PhoneRow
        key="p"
        card={card}
        readOnly={readOnly}
        hasWhatsapp={hasWhatsapp}
        onSave={(phone) => void write({ phone })}
      />,
    ],
    [
      'environments',
      t('Ambiente'),
      <ul key="a" className="space-y-1 text-sm">
        {card.card_pivots.map((placement) => (
          <li key={placement.id}>
            {placement.environment?.name ?? ''}
            {placement.column ? ` · ${placement.column.name}` : ''}
          </li>
        ))}
      </ul>,
    ],
    [
      'description',
      t('information_text'),
      <BlurBox
        key="d"
        label={t('information_text')}
        multiline
        stored={card.description}
        readOnly={readOnly}
        onSave={(description) => void write({ description })}
      />,
    ],
    [
      'recurrence',
      t('recurrence_label'),
      <span key="r" className="text-sm">
        {card.recurrent ? t('recurrence_label') : t('recurrence_not_set')}
      </span>,
    ],
  ];
  const standardRows = standard.filter(
    ([key, , node]) =>
      node !== undefined &&
      (key === 'title' ||
        key === 'status' ||
        key === 'environments' ||
        key === 'recurrence' ||
        shown(key)),
  );

  return (
    <div className="space-y-3" data-testid="native-fields-panel">
      <div className="grid grid-cols-2 gap-2">
        {shown('priority') && (
          <div className="rounded-lg border border-zinc-200 p-2 dark:border-zinc-700">
            <p className="text-xs text-zinc-600 dark:text-zinc-300">{t('priority_text')}</p>
            <DropdownMenu.Root>
              <DropdownMenu.Trigger
                disabled={readOnly}
                aria-label={t('priority_text')}
                className="mt-1 flex items-center gap-2 rounded text-sm font-medium focus-visible:outline-2"
              >
                {priority ? (
                  <>
                    <span
                      aria-hidden
                      className="size-2 rounded-full"
                      style={{ backgroundColor: PRIORITY_STYLES[priority].color }}
                    />
                    {t(PRIORITY_STYLES[priority].name)}
                  </>
                ) : (
                  '—'
                )}
              </DropdownMenu.Trigger>
              <DropdownMenu.Portal>
                <DropdownMenu.Content
                  className="z-50 rounded-lg bg-white p-1 shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
                  sideOffset={4}
                >
                  {PRIORITIES.map((choice: Priority) => (
                    <DropdownMenu.Item
                      key={choice}
                      className="flex cursor-pointer items-center gap-2 rounded px-2 py-1 text-sm outline-none data-[highlighted]:bg-zinc-100 dark:data-[highlighted]:bg-zinc-800"
                      onSelect={() => {
                        const next = choice === priority ? null : choice;
                        void write({ priority: next });
                      }}
                    >
                      <span
                        aria-hidden
                        className="size-2 rounded-full"
                        style={{ backgroundColor: PRIORITY_STYLES[choice].color }}
                      />
                      {t(PRIORITY_STYLES[choice].name)}
                    </DropdownMenu.Item>
                  ))}
                </DropdownMenu.Content>
              </DropdownMenu.Portal>
            </DropdownMenu.Root>
          </div>
        )}
        {shown('date') && (
          <div className="rounded-lg border border-zinc-200 p-2 dark:border-zinc-700">
            <p className="text-xs text-zinc-600 dark:text-zinc-300">{t('Prazo')}</p>
            <Popover.Root>
              <Popover.Trigger
                disabled={readOnly}
                className="mt-1 rounded text-sm font-medium focus-visible:outline-2"
              >
                {/* Named by its content, the field's name first, so that it is heard as seen. */}
                <span className="sr-only">{t('Prazo')} </span>
                {due ? format(due, 'dd/MM/yyyy') : t('empty_text')}
                {isOverdue(card.due_date) && (
                  <span className="ml-2 text-xs text-red-700 dark:text-red-400">
                    {t('Vencido')}
                  </span>
                )}
              </Popover.Trigger>
              <Popover.Portal>
                <Popover.Content
                  className="z-50 rounded-lg bg-white p-2 shadow-lg ring-1 ring-zinc-900/10 dark:bg-zinc-900"
                  sideOffset={4}
                >
                  <DayPicker
                    mode="single"
                    selected={due ?? undefined}
                    onSelect={(day) => {
                      const dueDate = day ? `${format(day, 'yyyy-MM-dd')} 00:00:00` : null;
                      void write({
                        due_date: dueDate,
                        date: dueDate ? dueDate.slice(0, 10) : null,
                      });
                    }}
                  />
                </Popover.Content>
              </Popover.Portal>
            </Popover.Root>
          </div>
        )}
      </div>
      <Group title={t('standard_fields')} count={standardRows.length}>
        {standardRows.map(([key, label, node]) => (
          <Row key={key} label={label}>
            {node}
          </Row>
        ))}
      </Group>
      <Group title={t('custom_fields')} count={custom.length}>
        {custom.map(({ definition, value }) => (
          <CustomRow
            key={definition.id}
            name={definition.name}
            render={(labelId) => (
              <FieldValueEditor
                definition={definition}
                value={value}
                labelId={labelId}
                cardId={card.id}
                cardUuid={card.uuid}
                readOnly={readOnly}
                onWrite={(change) => writeValue(definition, value, change)}
              />
            )}
          />
        ))}
        {shown('tags') && labelsSlot !== undefined && (
          <Row label={t('labels_text')}>{labelsSlot}</Row>
        )}
        {canEdit && environmentId !== null && (
          <button
            type="button"
            className="mt-2 flex items-center gap-1 rounded text-sm text-brand focus-visible:outline-2"
            onClick={() => {
              setCreating(true);
            }}
          >
            <Plus aria-hidden className="size-4" />
            {t('new_custom_field')}
          </button>
        )}
      </Group>
      <dl className="grid grid-cols-2 gap-2 border-t border-zinc-200 pt-2 text-xs text-zinc-600 dark:border-zinc-800 dark:text-zinc-300">
        {shown('dateCreate') && (
          <div>
            <dt>{t('created_at')}</dt>
            <dd>{shownMoment(card.created_at)}</dd>
          </div>
        )}
        {shown('lastUpdated') && (
          <div>
            <dt>{t('latest_edition')}</dt>
            <dd>{shownMoment(card.updated_at)}</dd>
          </div>
        )}
      </dl>
      {environmentId !== null && (
        <NewFieldDialog environmentId={environmentId} open={creating} onOpenChange={setCreating} />
      )}
    </div>
  );
}

function CustomRow({ name, render }: { name: string; render: (labelId: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="grid grid-cols-[8rem_1fr] items-start gap-2 py-1">
      <span id={id} className="truncate pt-1 text-sm text-zinc-600 dark:text-zinc-300">
        {name}
      </span>
      <div className="min-w-0">{render(id)}</div>
    </div>
  );
}
