import { afterEach, describe, expect, it, vi } from 'vitest';
import { downloadMenuTemplate, MENU_TEMPLATE_NAME } from './menuTemplate';

describe('downloadMenuTemplate', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('keeps the file address alive until the browser has taken the click', () => {
    vi.useFakeTimers();
    const created = vi.fn(() => 'blob:template');
    const revoked = vi.fn();
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked });
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
    downloadMenuTemplate();
    expect(clicked).toEqual([MENU_TEMPLATE_NAME]);
    expect(revoked).not.toHaveBeenCalled();
    vi.runAllTimers();
    expect(revoked).toHaveBeenCalledWith('blob:template');
  });
});
