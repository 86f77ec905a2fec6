/** Where the monthly logs go, written with the folder's own path separator (backslash for Windows paths). */
export function logFolderText(folder: string): string {
  const separator = folder.includes('\\') && !folder.includes('/') ? '\\' : '/';
  return `${folder}${separator}LocalOrders${separator}`;
}
