/** The colours offered for an environment's dot (and for sections and labels). */
export const ENVIRONMENT_COLORS = [
  '#ea580c',
  '#d97706',
  '#ca8a04',
  '#65a30d',
  '#16a34a',
  '#059669',
  '#0891b2',
  '#0284c7',
  '#2563eb',
  '#4f46e5',
  '#7c3aed',
  '#9333ea',
  '#c026d3',
  '#db2777',
  '#e11d48',
  '#fde047',
  '#67e8f9',
  '#99f6e4',
] as const;

/** The body of PUT /environment/color/emoji: a colour clears the emoji and the other way round. */
export type IconChange = { color: string; photo: null } | { color: null; photo: string };

export const colorChange = (color: string): IconChange => ({ color, photo: null });
export const emojiChange = (emoji: string): IconChange => ({ color: null, photo: emoji });
