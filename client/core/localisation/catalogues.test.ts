import { describe, expect, it } from 'vitest';
import { catalogues } from './catalogues';

/** Every leaf of a catalogue as "a.b.c" => value. */
function leaves(node: unknown, prefix = ''): Map<string, unknown> {
  const out = new Map<string, unknown>();
  if (typeof node === 'object' && node !== null && !Array.isArray(node)) {
    for (const [key, child] of Object.entries(node)) {
      for (const [path, value] of leaves(child, prefix ? `${prefix}.${key}` : key)) {
        out.set(path, value);
      }
    }
  } else {
    out.set(prefix, node);
  }
  return out;
}

describe('translation catalogues', () => {
  const ptBR = leaves(catalogues['pt-BR']);
  const en = leaves(catalogues.en);

  it('have the same keys in every language', () => {
    expect([...en.keys()].sort()).toEqual([...ptBR.keys()].sort());
  });

  it.each(Object.entries(catalogues))('%s holds only non-empty texts', (_language, catalogue) => {
    for (const [key, value] of leaves(catalogue)) {
      expect(typeof value === 'string' && value.trim() !== '', key).toBe(true);
    }
  });
});
