// The house palette, the one place its values are written: tailwind.config.js builds its colour classes
// from it, charts (SVG attributes, which take no classes) read it directly, and core/theme.css repeats
// it as CSS variables (checked by palette.test.ts).
export const PALETTE = {
  primary: '#E23744',
  primaryLight: '#FEEEEE',
  /** The primary colour under the pointer. */
  primaryDark: '#C92F3B',
  secondary: '#696969',
  accent: '#1C1C1C',
  success: '#257D3E',
  warning: '#FFA700',
  page: '#FAFAFA',
  surface: '#FFFFFF',
  line: '#E8E8E8',
  /** The faint rule between table rows. */
  lineSoft: '#F0F0F0',
} as const;

/** Colours of the charts beyond the palette: a fifth series colour, axis labels and grid lines. */
export const CHART_INK = {
  indigo: '#4F46E5',
  axisLabel: '#6B7280',
  axisLabelLight: '#9CA3AF',
  grid: '#F3F4F6',
  gridLight: '#F5F5F5',
} as const;

/** A palette colour at an opacity, as CSS: "rgba(226, 55, 68, 0.05)". */
export function withAlpha(hex: string, alpha: number): string {
  const channel = (at: number) => parseInt(hex.slice(at, at + 2), 16);
  return `rgba(${channel(1)}, ${channel(3)}, ${channel(5)}, ${alpha})`;
}
