import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { readCacheList, readQueue, writeCache } from '../../../core/offline';
import type { MenuItem } from '../../../core/types';
import { MenuCsvImportDialog } from './MenuCsvImportDialog';
import { MENU_TEMPLATE_CSV } from './menuTemplate';

const choose = async (file: File) => {
  await act(async () => {
    fireEvent.change(screen.getByTestId('csv-file-input'), { target: { files: [file] } });
  });
};

describe('MenuCsvImportDialog', () => {
  const onClose = vi.fn();
  const onImported = vi.fn();
  beforeEach(() => {
    localStorage.clear();
    onClose.mockReset();
    onImported.mockReset();
    vi.spyOn(window, 'alert').mockImplementation(() => {});
    render(<MenuCsvImportDialog open restaurantId="r1" onClose={onClose} onImported={onImported} />);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it.each([
    ['a name with an upper-case extension', new File(['a,b'], 'MENU.CSV'), 'Please select a valid CSV file.'],
    ['an empty file', new File([''], 'menu.csv'), 'The uploaded CSV file is empty.'],
    [
      'a file over 5 MB',
      new File([new Uint8Array(5 * 1024 * 1024 + 1)], 'big.csv'),
      'The selected file is larger than 5MB. Please choose a smaller CSV file.',
    ],
  ])('refuses %s', async (_name, file, message) => {
    await choose(file);
    await waitFor(() => expect(window.alert).toHaveBeenCalledWith(message));
    expect(screen.getByText('Drag & Drop CSV File')).toBeInTheDocument();
  });

  it('maps the template, previews it and imports it offline into the caches and queue', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    writeCache('categories', 'r1', [{ id: 'c1', name: 'pizza' }]);
    await choose(new File([MENU_TEMPLATE_CSV], 'menu.csv'));
    await screen.findByText('Columns Mapping');

    const bytes = new TextEncoder().encode(MENU_TEMPLATE_CSV).length;
    expect(screen.getByTestId('csv-file-summary')).toHaveTextContent(`${(bytes / 1024).toFixed(1)} KB • 5 rows found`);
    expect(screen.getByLabelText('Item Title / Name *')).toHaveValue('Item Name');
    expect(screen.getByLabelText('Price *')).toHaveValue('Price');
    expect(screen.getByLabelText('Category *')).toHaveValue('Category');
    expect(screen.getByLabelText('Description (Optional)')).toHaveValue('Description');
    expect(screen.getAllByTestId('csv-preview-row')).toHaveLength(5);
    expect(screen.getByText('₹399.00')).toBeInTheDocument();

    // Without a name column nothing is valid, and without a price column the import is not offered.
    fireEvent.change(screen.getByLabelText('Price *'), { target: { value: '' } });
    expect(screen.getByRole('button', { name: 'Import Catalog (5 Items)' })).toBeDisabled();
    fireEvent.change(screen.getByLabelText('Price *'), { target: { value: 'Price' } });
    fireEvent.change(screen.getByLabelText('Item Title / Name *'), { target: { value: 'Description' } });
    fireEvent.change(screen.getByLabelText('Item Title / Name *'), { target: { value: 'Item Name' } });

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Import Catalog (5 Items)' })));
    expect(screen.getByText('Import Completed Successfully!')).toBeInTheDocument();
    expect(screen.getByText('Offline mode: Successfully queued 5 items for synchronization!')).toBeInTheDocument();
    expect(onImported).toHaveBeenCalledTimes(1);
    expect(readCacheList<MenuItem>('menu_items', 'r1').map((i) => i.category?.name)).toEqual([
      'pizza',
      'Burgers',
      'Snacks',
      'Beverages',
      'Desserts',
    ]);
    expect(readQueue().filter((e) => e.type === 'CREATE_CATEGORY')).toHaveLength(4);

    fireEvent.click(screen.getByRole('button', { name: 'Done & Refresh Menu' }));
    expect(onClose).toHaveBeenCalled();
  });

  it('refuses to import when no row has a name', async () => {
    await choose(new File(['Dish,Rate,Group\n,10,A\n'], 'menu.csv'));
    await screen.findByText('Missing Title');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Import Catalog (0 Items)' })));
    expect(window.alert).toHaveBeenCalledWith(
      'No valid menu items found to import. Make sure Name and Price are mapped correctly.',
    );
    expect(readQueue()).toEqual([]);
  });

  it('"Change File" returns to the choose phase', async () => {
    await choose(new File(['Dish,Rate\nTea,10'], 'menu.csv'));
    fireEvent.click(await screen.findByRole('button', { name: 'Change File' }));
    expect(screen.getByText('Drag & Drop CSV File')).toBeInTheDocument();
  });
});
