import type { RestaurantSettingsBody } from '../../core/api';
import type { Restaurant } from '../../core/types';

/** The restaurant form, every field as text. */
export interface ProfileForm {
  name: string;
  gstNumber: string;
  gstPercentage: string;
  address: string;
  phone: string;
}

export const EMPTY_PROFILE: ProfileForm = { name: '', gstNumber: '', gstPercentage: '5', address: '', phone: '' };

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
  };
}

/** The save body: each form field under its form name, the GST number and rate again in snake case. */
export function profileSaveBody(form: ProfileForm): RestaurantSettingsBody {
  return {
    name: form.name,
    gstNumber: form.gstNumber,
    gstPercentage: form.gstPercentage,
    address: form.address,
    phone: form.phone,
    gst_number: form.gstNumber,
    gst_percentage: form.gstPercentage,
  };
}
