import { CHART_INK, PALETTE } from '../../core/palette';

/** Slice and legend-dot colours, used in this order and cyclically. */
export const CHART_COLORS = [PALETTE.primary, PALETTE.accent, PALETTE.success, PALETTE.warning, CHART_INK.indigo] as const;

/** Colour of the sales line and its fill. */
export const SALES_COLOR = PALETTE.primary;

export const chartColor = (index: number) => CHART_COLORS[index % CHART_COLORS.length];
