// Which CSV column feeds each field of an imported menu item.

export const IMPORT_FIELDS = ['name', 'category', 'price', 'image', 'description', 'isAvailable'] as const;
export type ImportField = (typeof IMPORT_FIELDS)[number];

/** Header text feeding each field; "" means no column. */
export type ColumnMapping = Record<ImportField, string>;

export const EMPTY_MAPPING: ColumnMapping = {
  name: '',
  category: '',
  price: '',
  image: '',
  description: '',
  isAvailable: '',
};

const FIELD_WORDS: Record<ImportField, string[]> = {
  name: ['name', 'item', 'title', 'dish'],
  category: ['category', 'type', 'group', 'section'],
  price: ['price', 'cost', 'rate', 'amount'],
  image: ['emoji', 'icon', 'image', 'pic'],
  description: ['desc', 'details', 'info', 'about'],
  isAvailable: ['avail', 'active', 'status', 'show'],
};

/** For each field, the first header from the left containing one of its words, ignoring case. */
export function guessMapping(headers: string[]): ColumnMapping {
  const mapping: ColumnMapping = { ...EMPTY_MAPPING };
  for (const field of IMPORT_FIELDS) {
    const words = FIELD_WORDS[field];
    const match = headers.find((header) => {
      const lower = header.toLowerCase();
      return words.some((word) => lower.includes(word));
    });
    mapping[field] = match ?? '';
  }
  return mapping;
}
