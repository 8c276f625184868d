/** The sum of the character codes of a text: a stable seed for skeleton shapes. */
export function seedOf(text: string): number {
  let sum = 0;
  for (let index = 0; index < text.length; index += 1) sum += text.charCodeAt(index);
  return sum;
}

/** Cards per column of the board skeleton: three columns, column i holds 3 + ((s + 7i) mod 2). */
export function kanbanSkeletonColumns(seed: string, columns = 3): number[] {
  const s = seedOf(seed);
  return Array.from({ length: columns }, (_unused, index) => 3 + ((s + 7 * index) % 2));
}
