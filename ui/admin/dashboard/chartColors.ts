/** Slice and legend-dot colours, used in this order and cyclically. */
export const CHART_COLORS = ['#E23744', '#1C1C1C', '#257D3E', '#FFA700', '#4F46E5'] as const;

/** Colour of the sales line and its fill. */
export const SALES_COLOR = '#E23744';

export const chartColor = (index: number) => CHART_COLORS[index % CHART_COLORS.length];
