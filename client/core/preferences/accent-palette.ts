/** One theme's triple of an accent colour. */
export interface AccentShades {
  readonly background: string;
  readonly text: string;
  readonly accent: string;
}

export interface AccentColour {
  readonly slug: string;
  readonly light: AccentShades;
  readonly dark: AccentShades;
}

type Triple = readonly [background: string, text: string, accent: string];

function colour(slug: string, light: Triple, dark: Triple): AccentColour {
  const shades = ([background, text, accent]: Triple): AccentShades => ({
    background,
    text,
    accent,
  });
  return { slug, light: shades(light), dark: shades(dark) };
}

/** The product's named accent colours: background, text and accent for each theme. */
export const ACCENT_PALETTE: readonly AccentColour[] = [
  colour('roxo', ['#c4b5fd', '#3b0764', '#7c3aed'], ['#3b1d8a', '#c4b5fd', '#a78bfa']),
  colour('violeta', ['#d8b4fe', '#4c1d95', '#9333ea'], ['#2e1065', '#c084fc', '#c084fc']),
  colour('azul', ['#bfdbfe', '#1e3a8a', '#2563eb'], ['#1e3a8a', '#bfdbfe', '#60a5fa']),
  colour('cau', ['#bae6fd', '#0c4a6e', '#0284c7'], ['#0c4a6e', '#bae6fd', '#38bdf8']),
  colour('ciano', ['#a5f3fc', '#164e63', '#0891b2'], ['#164e63', '#a5f3fc', '#22d3ee']),
  colour('verde', ['#bbf7d0', '#14532d', '#16a34a'], ['#14532d', '#bbf7d0', '#4ade80']),
  colour('lima', ['#d9f99d', '#365314', '#65a30d'], ['#365314', '#d9f99d', '#a3e635']),
  colour('amarelo', ['#fef08a', '#713f12', '#ca8a04'], ['#713f12', '#fef08a', '#facc15']),
  colour('ambar', ['#fde68a', '#78350f', '#d97706'], ['#78350f', '#fde68a', '#fbbf24']),
  colour('laranja', ['#fed7aa', '#7c2d12', '#ea580c'], ['#7c2d12', '#fed7aa', '#fb923c']),
  colour('vermelho', ['#fecaca', '#7f1d1d', '#dc2626'], ['#7f1d1d', '#fecaca', '#f87171']),
  colour('rosa', ['#fbcfe8', '#831843', '#db2777'], ['#831843', '#fbcfe8', '#f472b6']),
  colour('fucsia', ['#f5d0fe', '#701a75', '#c026d3'], ['#701a75', '#f0abfc', '#e879f9']),
  colour('indigo', ['#c7d2fe', '#312e81', '#4f46e5'], ['#312e81', '#c7d2fe', '#818cf8']),
  colour('coral', ['#fda4af', '#881337', '#e11d48'], ['#881337', '#fda4af', '#fb7185']),
  colour('slate', ['#cbd5e1', '#1e293b', '#475569'], ['#2d3748', '#cbd5e1', '#94a3b8']),
  colour('cinza', ['#d1d5db', '#1f2937', '#4b5563'], ['#374151', '#d1d5db', '#9ca3af']),
  colour('zinco', ['#d4d4d8', '#18181b', '#52525b'], ['#3f3f46', '#d4d4d8', '#a1a1aa']),
  colour('grafite', ['#d6d3d1', '#1c1917', '#57534e'], ['#44403c', '#d6d3d1', '#a8a29e']),
];

export function accentBySlug(slug: string): AccentColour | undefined {
  return ACCENT_PALETTE.find((entry) => entry.slug === slug);
}

/** A uniformly chosen slug's light accent value ("a random accent colour"). */
export function randomAccentColour(random: () => number = Math.random): string {
  const index = Math.min(ACCENT_PALETTE.length - 1, Math.floor(random() * ACCENT_PALETTE.length));
  return ACCENT_PALETTE[index]?.light.accent ?? '#7c3aed';
}
