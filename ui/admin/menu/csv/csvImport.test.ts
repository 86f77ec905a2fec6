import { describe, expect, it } from 'vitest';
import { parseCsv, splitHeaderAndRows } from './parseCsv';
import { guessMapping, type ColumnMapping } from './columnMapping';
import { convertRows, isValidImportRow, parsePriceCell } from './importRows';
import { MENU_TEMPLATE_CSV } from './menuTemplate';
import { formatKilobytes, readImportText, refuseImportFile } from './importFile';

describe('parseCsv', () => {
  it.each([
    ['quoted comma stays in one field', 'a,"b,c",d', [['a', 'b,c', 'd']]],
    ['doubled quotes inside quotes give one quote', '"say ""hi""",x', [['say "hi"', 'x']]],
    ['quoted line break stays in the field', '"two\nlines",y', [['two\nlines', 'y']]],
    ['CR LF ends rows', 'h1,h2\r\na,b\r\nc,d', [['h1', 'h2'], ['a', 'b'], ['c', 'd']]],
    ['LF ends rows', 'h1,h2\na,b\nc,d', [['h1', 'h2'], ['a', 'b'], ['c', 'd']]],
    ['lone CR ends rows', 'h1,h2\ra,b\rc,d', [['h1', 'h2'], ['a', 'b'], ['c', 'd']]],
    ['final line break adds no row', 'h\nx\n', [['h'], ['x']]],
    ['last row of one empty field is dropped', 'h\r\n', [['h']]],
    ['last row with two empty fields is kept', 'h\n,', [['h'], ['', '']]],
    ['empty text gives no rows', '', []],
  ])('%s', (_name, text, rows) => {
    expect(parseCsv(text)).toEqual(rows);
  });

  it('drops blank lines after the header and trims the headers', () => {
    const table = splitHeaderAndRows(parseCsv(' Name , Price \n\n  ,  \nTea,10\n\n'));
    expect(table).toEqual({ headers: ['Name', 'Price'], rows: [['Tea', '10']] });
  });
});

describe('guessMapping', () => {
  it.each<[string, string[], Partial<ColumnMapping>]>([
    ['Dish, Rate, Group', ['Dish', 'Rate', 'Group'], { name: 'Dish', price: 'Rate', category: 'Group', image: '' }],
    [
      'the template header',
      ['Item Name', 'Category', 'Price', 'Emoji', 'Description', 'Available'],
      {
        name: 'Item Name',
        category: 'Category',
        price: 'Price',
        image: 'Emoji',
        description: 'Description',
        isAvailable: 'Available',
      },
    ],
    ['first header from the left wins, ignoring case', ['PRODUCT TITLE', 'Dish'], { name: 'PRODUCT TITLE' }],
    ['one header may feed several fields', ['Item Type'], { name: 'Item Type', category: 'Item Type' }],
    ['no matching header leaves the field unmapped', ['foo', 'bar'], { name: '', price: '', isAvailable: '' }],
  ])('%s', (_name, headers, expected) => {
    expect(guessMapping(headers)).toMatchObject(expected);
  });
});

describe('convertRows', () => {
  const headers = ['Dish', 'Rate', 'Group', 'Show'];
  const mapping = guessMapping(headers);
  const convertOne = (row: string[]) => convertRows(headers, [row], mapping)[0];

  it.each([
    ['₹1,299.00', 1299],
    ['Free', 0],
    ['-50', 50],
    ['12.5.3', 12.5],
    ['', 0],
  ])('price cell %s reads as %s', (cell, price) => {
    expect(parsePriceCell(cell)).toBe(price);
    expect(convertOne(['Tea', cell, 'Drinks', '']).price).toBe(price);
  });

  it.each([
    ['Hidden', false],
    ['NO', false],
    [' false ', false],
    ['0', false],
    ['yes', true],
    ['1', true],
    ['', true],
  ])('availability cell %j gives %s', (cell, available) => {
    expect(convertOne(['Tea', '10', 'Drinks', cell]).isAvailable).toBe(available);
  });

  it('converts a row shorter than the price column with price 0', () => {
    expect(convertOne(['Tea'])).toEqual({
      name: 'Tea',
      price: 0,
      category: '',
      image: '🍕',
      description: '',
      isAvailable: true,
    });
  });

  it('uses defaults for unmapped fields and trims cells', () => {
    const row = convertRows(['N'], [['  Lassi  ']], { ...mapping, name: 'N', price: '', category: '', isAvailable: '' })[0];
    expect(row).toEqual({ name: 'Lassi', price: 0, category: 'General', image: '🍕', description: '', isAvailable: true });
  });

  it('counts a row valid only when it has a name', () => {
    expect(isValidImportRow(convertOne(['  ', '10', 'X', '']))).toBe(false);
    expect(isValidImportRow(convertOne(['Tea', '', '', '']))).toBe(true);
  });
});

describe('the sample template', () => {
  it('is six lines without a final line break', () => {
    expect(MENU_TEMPLATE_CSV.split('\n')).toHaveLength(6);
    expect(MENU_TEMPLATE_CSV.endsWith('\n')).toBe(false);
  });

  it('imports as five available items in five categories with their emoji', () => {
    const table = readImportText(MENU_TEMPLATE_CSV)!;
    const rows = convertRows(table.headers, table.rows, guessMapping(table.headers));
    expect(rows.map((r) => [r.name, r.category, r.price, r.image, r.isAvailable])).toEqual([
      ['Margarita Pizza', 'Pizza', 399, '🍕', true],
      ['Veg Burger', 'Burgers', 149, '🍔', true],
      ['French Fries', 'Snacks', 99, '🍟', true],
      ['Mango Shake', 'Beverages', 129, '🥭', true],
      ['Chocolate Brownie', 'Desserts', 179, '🍰', true],
    ]);
    expect(rows[0].description).toBe('Classic cheese pizza with fresh basil');
    expect(rows.every(isValidImportRow)).toBe(true);
  });
});

describe('import file checks', () => {
  it.each([
    ['menu.csv', 100, null],
    ['MENU.CSV', 100, 'Please select a valid CSV file.'],
    ['menu.txt', 100, 'Please select a valid CSV file.'],
    ['menu.csv', 5 * 1024 * 1024, null],
    ['menu.csv', 5 * 1024 * 1024 + 1, 'The selected file is larger than 5MB. Please choose a smaller CSV file.'],
  ])('%s of %i bytes', (name, size, message) => {
    expect(refuseImportFile(name, size)).toBe(message);
  });

  it('reports a file without rows as empty and sizes in tenths of KB', () => {
    expect(readImportText('')).toBeNull();
    expect(formatKilobytes(1536)).toBe('1.5');
    expect(formatKilobytes(100)).toBe('0.1');
  });
});
