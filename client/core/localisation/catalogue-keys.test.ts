import { describe, expect, it } from 'vitest';
import { catalogues } from './catalogues';

// The client's sources as text, through the bundler (tests excluded below).
const sourceFiles = import.meta.glob<string>(
  ['../**/*.{ts,tsx}', '../../{conversations,work,notes,admin,contacts}/**/*.{ts,tsx}'],
  { query: '?raw', import: 'default', eager: true },
);

function has(catalogue: unknown, key: string): boolean {
  let node: unknown = catalogue;
  for (const part of key.split('.')) {
    if (typeof node !== 'object' || node === null || !(part in node)) return false;
    node = (node as Record<string, unknown>)[part];
  }
  return typeof node === 'string';
}

describe('every translation key used in the code', () => {
  const used = new Set<string>();
  for (const [file, text] of Object.entries(sourceFiles)) {
    if (/\.test\.tsx?$/.test(file)) continue;
    // t('key'), and message keys held in literals such as 'error_name_required'.
    for (const match of text.matchAll(/\bt\(\s*'([a-z][\w.]*)'/g)) used.add(match[1] ?? '');
    for (const match of text.matchAll(/'((?:error|recover_account)_[a-z_]+)'/g)) {
      used.add(match[1] ?? '');
    }
  }

  it('finds the keys it checks', () => {
    expect(used.size).toBeGreaterThan(50);
  });

  it.each(Object.entries(catalogues))('is in the %s catalogue', (_language, catalogue) => {
    const missing = [...used].filter((key) => !has(catalogue, key));
    expect(missing).toEqual([]);
  });
});
