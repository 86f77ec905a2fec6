import { describe, expect, it } from 'vitest';
import { progressTexts, splitUpdateError } from './updateState';

describe('update progress texts', () => {
  it.each([
    [null, { barWidth: '0.0%', downloaded: '...', total: '', percent: '0%' }],
    [
      { downloaded: 3 * 1048576, total: null, percent: 0 },
      { barWidth: '0.0%', downloaded: '3.0 MB downloaded', total: '', percent: '0%' },
    ],
    [
      { downloaded: 1572864, total: 10485760, percent: 15.0 },
      { barWidth: '15.0%', downloaded: '1.5 MB downloaded', total: '10.0 MB total', percent: '15%' },
    ],
    [
      { downloaded: 10485760, total: 10485760, percent: 100.4 },
      { barWidth: '100.0%', downloaded: '10.0 MB downloaded', total: '10.0 MB total', percent: '100%' },
    ],
  ])('%j', (progress, texts) => {
    expect(progressTexts(progress)).toEqual(texts);
  });
});

describe('update errors', () => {
  it('splits at the first line break followed by "Detail:"', () => {
    expect(splitUpdateError('Download failed\nDetail: HTTP 404 at /x\nDetail: again')).toEqual({
      summary: 'Download failed',
      details: ' HTTP 404 at /x\nDetail: again',
    });
    expect(splitUpdateError('One line\nsecond line')).toEqual({ summary: 'One line\nsecond line', details: null });
  });
});
