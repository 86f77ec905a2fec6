// Texts the floor screen itself shows in alerts and questions (those of the order operations it shares
// with the POS are in ui/orders).
export const FLOOR_TEXT = {
  staffAddTable: 'Staff members are not allowed to add tables.',
  staffDeleteTable: 'Staff members are not allowed to delete tables.',
  billNotFound: 'Failed to load bill details.',
  addFailed: 'Failed to create table',
  deleteTableFailed: 'Failed to delete table',
  confirmDeleteTable: 'Are you sure you want to delete this table?',
} as const;
