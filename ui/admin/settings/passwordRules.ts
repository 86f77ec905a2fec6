export const MIN_PASSWORD_LENGTH = 6;

/** The first reason a new password is refused, in the order the form checks them, or null when it may be sent. */
export function passwordProblem(newPassword: string, confirmPassword: string): string | null {
  if (newPassword !== confirmPassword) return 'Passwords do not match';
  if ([...newPassword].length < MIN_PASSWORD_LENGTH) return 'Password must be at least 6 characters';
  return null;
}
