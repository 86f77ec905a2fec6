// Splits CSV text into rows of fields. Quotes switch the quoted state and are dropped ("" inside quotes is one
// quote); commas and line breaks inside quotes stay in the field. CR LF, LF and a lone CR all end a row.
export function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let field = '';
  let inQuotes = false;

  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (c === '"') {
      if (inQuotes && text[i + 1] === '"') {
        field += '"';
        i += 1;
      } else {
        inQuotes = !inQuotes;
      }
    } else if (c === ',' && !inQuotes) {
      row.push(field);
      field = '';
    } else if ((c === '\n' || c === '\r') && !inQuotes) {
      if (c === '\r' && text[i + 1] === '\n') i += 1;
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
    } else {
      field += c;
    }
  }

  // A text ending in a line break leaves one empty field behind, which is not a row.
  row.push(field);
  if (row.length > 1 || row[0] !== '') rows.push(row);
  return rows;
}

export interface CsvTable {
  headers: string[];
  rows: string[][];
}

/** Headers are the first row, trimmed; data rows are the later rows holding at least one non-blank field. */
export function splitHeaderAndRows(all: string[][]): CsvTable {
  if (all.length === 0) return { headers: [], rows: [] };
  const headers = all[0].map((cell) => cell.trim());
  const rows = all.slice(1).filter((row) => row.some((cell) => cell.trim() !== ''));
  return { headers, rows };
}
