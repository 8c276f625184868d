import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { Check, ChevronDown } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { EnvironmentRole } from './environment-roles';

export interface RoleMenuProps {
  readonly role: EnvironmentRole;
  readonly options: readonly EnvironmentRole[];
  readonly onSelect: (role: EnvironmentRole) => void;
  /** Accessible name of the button, naming the person; the shown role follows it. */
  readonly label: string;
  readonly disabled?: boolean;
}

/** The role of one person; a menu of the offered roles with their descriptions. */
export function RoleMenu({ role, options, onSelect, label, disabled = false }: RoleMenuProps) {
  const { t } = useTranslation();
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger
        disabled={disabled}
        aria-label={`${label}: ${t(`environment.permission.${role}.title`)}`}
        className="inline-flex items-center gap-1 rounded-md px-2 py-1 text-sm text-zinc-700 hover:bg-zinc-100 focus-visible:outline-2 focus-visible:outline-brand disabled:cursor-not-allowed disabled:opacity-60 dark:text-zinc-200 dark:hover:bg-zinc-800"
      >
        {t(`environment.permission.${role}.title`)}
        <ChevronDown className="size-4" aria-hidden="true" />
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={4}
          className="z-[60] w-64 rounded-xl bg-white p-1 shadow-xl ring-1 ring-zinc-900/10 dark:bg-zinc-900"
        >
          <DropdownMenu.RadioGroup
            value={role}
            onValueChange={(value) => {
              const picked = options.find((option) => option === value);
              if (picked) onSelect(picked);
            }}
          >
            {options.map((option) => (
              <DropdownMenu.RadioItem
                key={option}
                value={option}
                className="flex cursor-pointer items-start gap-2 rounded-lg px-2 py-1.5 outline-none data-[highlighted]:bg-zinc-100 dark:data-[highlighted]:bg-zinc-800"
              >
                <span className="flex size-4 shrink-0 pt-0.5">
                  <DropdownMenu.ItemIndicator>
                    <Check className="size-4 text-brand" aria-hidden="true" />
                  </DropdownMenu.ItemIndicator>
                </span>
                <span className="flex flex-col">
                  <span className="text-sm font-medium text-zinc-900 dark:text-zinc-100">
                    {t(`environment.permission.${option}.title`)}
                  </span>
                  <span className="text-xs text-zinc-500 dark:text-zinc-400">
                    {t(`environment.permission.${option}.description`)}
                  </span>
                </span>
              </DropdownMenu.RadioItem>
            ))}
          </DropdownMenu.RadioGroup>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
