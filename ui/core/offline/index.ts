// The offline layer in one import: caches, queue, offline order store, replay and events.
export * from './attention';
export * from './cache';
export * from './events';
export * from './offlineOrders';
export * from './queue';
export * from './replay';
export * from './requeue';
export * from './syncStatus';
export { atomically, durably, StorageFullError } from './storage';
export { JournalWriteError, restoreFromJournal } from './journal';
export { offlineChangeRefused, saveOfflineChange } from './offlineChange';
