import type { Role } from '../../core/types';

export type SectionKey = 'restaurant' | 'staff' | 'security' | 'terminal' | 'printer';

interface Section {
  key: SectionKey;
  text: string;
  allows: (role: Role | string | undefined) => boolean;
}

/** The settings tabs in bar order, each with the roles that may see it. */
export const SECTIONS: Section[] = [
  { key: 'restaurant', text: 'Restaurant', allows: (role) => role === 'ADMIN' },
  { key: 'staff', text: 'Staff Management', allows: (role) => role === 'ADMIN' },
  { key: 'security', text: 'Account Security', allows: (role) => role !== 'STAFF' },
  { key: 'terminal', text: 'Terminal Settings', allows: () => true },
  { key: 'printer', text: '🖨️ Printer', allows: () => true },
];

/** The tabs a role sees, in bar order. */
export function visibleSections(role: Role | string | undefined): Section[] {
  return SECTIONS.filter((section) => section.allows(role));
}

/** The section shown first: the terminal for staff, the password for the super-administrator (who has no restaurant tab), else the restaurant. */
export function initialSection(role: Role | string | undefined): SectionKey {
  if (role === 'STAFF') return 'terminal';
  if (role === 'SUPER_ADMIN') return 'security';
  return 'restaurant';
}
