import type { Timeframe } from '../../core/types';

/** The analytics screen's timeframes and their option texts, in list order. */
export const TIMEFRAME_OPTIONS: { key: Timeframe; text: string }[] = [
  { key: 'today', text: 'Today' },
  { key: '7days', text: 'Last 7 Days' },
  { key: '30days', text: 'Last 30 Days' },
  { key: 'month', text: 'Current Month' },
  { key: 'year', text: 'This Year' },
  { key: 'custom', text: 'Custom Date Range' },
];

export const INITIAL_TIMEFRAME: Timeframe = '7days';
