import type { ColumnMapping, ImportField } from './columnMapping';

/** One CSV row turned into the fields of a menu item to create. */
export interface ImportRow {
  name: string;
  price: number;
  category: string;
  image: string;
  description: string;
  isAvailable: boolean;
}

const HIDDEN_WORDS = ['false', 'no', '0', 'hidden'];

/** Keeps digits and dots, then reads the longest decimal prefix: "₹1,299.00" is 1299, "-50" is 50, "Free" is 0. */
export function parsePriceCell(cell: string): number {
  const value = parseFloat(cell.replace(/[^0-9.]/g, ''));
  return Number.isNaN(value) ? 0 : value;
}

export function parseAvailableCell(cell: string): boolean {
  return !HIDDEN_WORDS.includes(cell.trim().toLowerCase());
}

export function convertRows(headers: string[], rows: string[][], mapping: ColumnMapping): ImportRow[] {
  // A field's column is the first whose header equals the mapped text; unmapped fields have none.
  const columnOf = (field: ImportField): number => (mapping[field] ? headers.indexOf(mapping[field]) : -1);
  const columns = {
    name: columnOf('name'),
    price: columnOf('price'),
    category: columnOf('category'),
    image: columnOf('image'),
    description: columnOf('description'),
    isAvailable: columnOf('isAvailable'),
  };
  return rows.map((row) => {
    const cell = (column: number): string | null => (column < 0 ? null : (row[column] ?? ''));
    const name = cell(columns.name);
    const price = cell(columns.price);
    const category = cell(columns.category);
    const image = cell(columns.image);
    const description = cell(columns.description);
    const available = cell(columns.isAvailable);
    return {
      name: name === null ? '' : name.trim(),
      price: price === null ? 0 : parsePriceCell(price),
      category: category === null ? 'General' : category.trim(),
      image: image === null ? '🍕' : image.trim(),
      description: description === null ? '' : description.trim(),
      isAvailable: available === null ? true : parseAvailableCell(available),
    };
  });
}

export function isValidImportRow(row: ImportRow): boolean {
  return row.name !== '';
}
