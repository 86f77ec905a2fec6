// CSV text as the exports write it: every cell quoted, rows joined by "\n".

/** A plain decimal number, which a spreadsheet reads as a number and never as a formula. */
const PLAIN_NUMBER = /^[-+]?\d+(\.\d+)?$/;

/**
 * A text as a spreadsheet may safely read it: one that starts like a formula (=, +, -, @, tab or carriage
 * return) and is not a plain number gets a leading apostrophe, so that a name such as "=HYPERLINK(...)" is
 * shown, not run.
 */
export function neutralizedCell(text: string): string {
  return /^[=+\-@\t\r]/.test(text) && !PLAIN_NUMBER.test(text) ? `'${text}` : text;
}

/** A cell: the value as text (neutralised), double quotes doubled, enclosed in double quotes. */
export function csvCell(value: unknown): string {
  const text = value === undefined || value === null ? '' : neutralizedCell(String(value));
  return `"${text.replace(/"/g, '""')}"`;
}

/** The whole document: cells joined by commas, rows by "\n", none after the last. */
export function csvText(rows: readonly (readonly unknown[])[]): string {
  return rows.map((row) => row.map(csvCell).join(',')).join('\n');
}
