// Texts the menu screen shows in alerts and questions.
export const MENU_TEXT = {
  saveFailed: 'Failed to save item',
  categoryFailed: 'Failed to create category',
  deleteFailed: 'Failed to delete',
  deleteCategoryFailed: 'Failed to delete category',
  bulkDeleteFailed: 'Failed to delete selected items.',
  bulkDeleteOffline: 'Bulk delete in offline mode is not fully supported yet. Please reconnect to internet.',
  confirmDeleteItem: 'Delete this item?',
  confirmDeleteCategory: 'Delete category and all its items?',
  confirmBulkDelete: (count: number) => `Are you sure you want to delete ${count} selected items?`,
} as const;
