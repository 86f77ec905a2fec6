// Tables are listed by their number taken as text: digit runs compare as numbers,
// letters ignore case and accents, so "2" comes before "10".

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

export function compareTableNumbers(a: string | number, b: string | number): number {
  return collator.compare(String(a), String(b));
}

/** A new array of the tables in display order; the input is left as it is. */
export function sortTablesByNumber<T extends { number: string | number }>(tables: readonly T[]): T[] {
  return [...tables].sort((a, b) => compareTableNumbers(a.number, b.number));
}
