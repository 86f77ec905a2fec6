// CSV text as the exports write it: every cell quoted, rows joined by "\n".

/** A cell: the value as text, double quotes doubled, enclosed in double quotes. */
export function csvCell(value: unknown): string {
  const text = value === undefined || value === null ? '' : String(value);
  return `"${text.replace(/"/g, '""')}"`;
}

/** The whole document: cells joined by commas, rows by "\n", none after the last. */
export function csvText(rows: readonly (readonly unknown[])[]): string {
  return rows.map((row) => row.map(csvCell).join(',')).join('\n');
}
