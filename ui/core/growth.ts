// Growth of a figure against the same figure of an earlier period, as the change badges show it.

export interface Growth {
  /** "+12.5%", "-3.0%", "0.0%" */
  text: string;
  rising: boolean;
}

/**
 * (current − previous) ÷ previous as a percentage with one decimal; nothing when there is no earlier figure to
 * compare with (absent, not a number, or zero), since a change from nothing has no percentage.
 */
export function growth(current: unknown, previous: unknown): Growth | null {
  const now = Number(current);
  const before = Number(previous);
  if (previous === undefined || previous === null || !Number.isFinite(now) || !Number.isFinite(before) || before === 0)
    return null;
  const percent = Math.round(((now - before) / Math.abs(before)) * 1000) / 10;
  const shown = Object.is(percent, -0) ? 0 : percent;
  return { text: `${shown > 0 ? '+' : ''}${shown.toFixed(1)}%`, rising: shown >= 0 };
}
