import type { RestaurantSettingsBody } from '../../core/api';
import { readRoundingMode, type RoundingMode } from '../../core/money';
import type { Restaurant } from '../../core/types';
import { UPI_ID_MESSAGE, UPI_ID_PATTERN } from '../../core/upiPayment';

/** The restaurant form, every field as text. */
export interface ProfileForm {
  name: string;
  gstNumber: string;
  gstPercentage: string;
  address: string;
  phone: string;
  /** Empty: no UPI QR code on bills. */
  upiId: string;
  roundingMode: RoundingMode;
  /** Staff may take off dishes the kitchen already has. */
  staffMayVoid: boolean;
  /** The quick notes, separated by commas. */
  quickNotes: string;
}

export const EMPTY_PROFILE: ProfileForm = {
  name: '',
  gstNumber: '',
  gstPercentage: '5',
  address: '',
  phone: '',
  upiId: '',
  roundingMode: 'NONE',
  staffMayVoid: false,
  quickNotes: '',
};

/** The choices of the "Bill Rounding" setting. */
export const ROUNDING_CHOICES: readonly [RoundingMode, string][] = [
  ['NONE', 'None'],
  ['PAISA', 'To the paisa'],
  ['RUPEE', 'To the rupee'],
];

/** What each rounding choice does to the bill, shown beside the choice. */
export const ROUNDING_EXPLANATIONS: Record<RoundingMode, string> = {
  NONE:
    'Figures are not rounded: the bill prints CGST and SGST to two decimals each, so the two lines may not add up to the tax in the net (17.23 + 17.23 against 34.47).',
  PAISA: 'CGST and SGST are each rounded to the paisa, so the printed lines add up to the tax and the net.',
  RUPEE: 'As to the paisa, then the net is rounded to the whole rupee and the bill prints the round-off.',
};

/** Why the UPI ID cannot be saved, or null: empty (none) or name@bank. */
export function upiIdProblem(upiId: string): string | null {
  const id = upiId.trim();
  return id === '' || UPI_ID_PATTERN.test(id) ? null : UPI_ID_MESSAGE;
}

/** The quick notes typed, separated by commas: trimmed, without empty ones or repeats. */
export function quickNotesOf(typed: string): string[] {
  return [...new Set(typed.split(',').map((note) => note.trim()).filter((note) => note !== ''))];
}

const text = (value: unknown) => (value === undefined || value === null ? '' : String(value));

/** Fills the form from a restaurant record; the rate is "5" only when none is stored. */
export function profileFromRestaurant(restaurant: Restaurant): ProfileForm {
  const rate = restaurant.gst_percentage ?? restaurant.gstPercentage;
  return {
    name: text(restaurant.name),
    gstNumber: text(restaurant.gst_number ?? restaurant.gstNumber),
    gstPercentage: rate === undefined || rate === null || rate === '' ? '5' : String(rate),
    address: text(restaurant.address),
    phone: text(restaurant.phone),
    upiId: text(restaurant.upiId),
    roundingMode: readRoundingMode(restaurant.roundingMode),
    staffMayVoid: restaurant.staffMayVoid === true,
    quickNotes: (restaurant.quickNotes ?? []).join(', '),
  };
}

/** The save body: each form field under its form name, the GST number and rate again in snake case; an empty UPI ID clears it. */
export function profileSaveBody(form: ProfileForm): RestaurantSettingsBody {
  return {
    name: form.name,
    gstNumber: form.gstNumber,
    gstPercentage: form.gstPercentage,
    address: form.address,
    phone: form.phone,
    gst_number: form.gstNumber,
    gst_percentage: form.gstPercentage,
    upiId: form.upiId.trim() === '' ? null : form.upiId.trim(),
    roundingMode: form.roundingMode,
    staffMayVoid: form.staffMayVoid,
    quickNotes: quickNotesOf(form.quickNotes),
  };
}
