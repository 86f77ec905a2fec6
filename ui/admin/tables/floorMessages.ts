// Texts the floor screen shows in alerts and questions.
export const FLOOR_TEXT = {
  kotNotKept: 'The kitchen ticket was not printed: the terminal could not record it.',
  staffDeleteOrder:
    'Staff members cannot delete orders or clear active tables. Tables can only be cleared when an order is finalized.',
  staffClearTable:
    'Staff members cannot clear tables directly. Tables are cleared automatically when an order is finalized.',
  staffAddTable: 'Staff members are not allowed to add tables.',
  staffDeleteTable: 'Staff members are not allowed to delete tables.',
  billNotFound: 'Failed to load bill details.',
  transferFailed: 'Failed to transfer table',
  transferOffline: 'Transfer Table is only available when online to prevent sync conflicts.',
  transferred: 'Table transferred successfully!',
  deleteOrderFailed: 'Failed to delete order.',
  clearFailed: 'Failed to clear table.',
  finalizeFailed: 'Failed to finalize order',
  addFailed: 'Failed to create table',
  deleteTableFailed: 'Failed to delete table',
  finalized: 'Order finalized successfully!',
  finalizedOffline: 'Order finalized successfully (Offline Queue)!',
  orderDeleted: 'Order deleted and table cleared successfully!',
  orderDeletedOffline: 'Order deleted and table cleared successfully (Offline)!',
  cleared: 'Table cleared successfully!',
  clearedOffline: 'Table cleared successfully (Offline)!',
  confirmDeleteOrder: 'Are you sure you want to delete this order and clear the table? This action cannot be undone.',
  confirmDeleteTable: 'Are you sure you want to delete this table?',
} as const;
