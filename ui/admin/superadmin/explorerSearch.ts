import type { Restaurant } from '../../core/types';

/** Whether the restaurant's name, address or any of its users' e-mails contains the search text, ignoring case. */
export function matchesVenueSearch(restaurant: Restaurant, search: string): boolean {
  const needle = search.toLowerCase();
  if (!needle) return true;
  const fields = [restaurant.name, restaurant.address, ...(restaurant.users ?? []).map((user) => user.email)];
  return fields.some((field) => typeof field === 'string' && field.toLowerCase().includes(needle));
}

export function filterVenues(restaurants: Restaurant[], search: string): Restaurant[] {
  return restaurants.filter((restaurant) => matchesVenueSearch(restaurant, search));
}
