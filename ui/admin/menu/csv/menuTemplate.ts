// The sample file offered by "Download Sample Template".
import { downloadText } from '../../../core/downloadText';

export const MENU_TEMPLATE_NAME = 'menu_template.csv';
export const MENU_TEMPLATE_TYPE = 'text/csv;charset=utf-8;';

export const MENU_TEMPLATE_CSV = [
  'Item Name,Category,Price,Emoji,Description,Available',
  'Margarita Pizza,Pizza,399.00,🍕,Classic cheese pizza with fresh basil,true',
  'Veg Burger,Burgers,149.00,🍔,Crispy double-patty veggie burger,true',
  'French Fries,Snacks,99.00,🍟,Crispy golden fries served with ketchup,true',
  'Mango Shake,Beverages,129.00,🥭,Rich and creamy fresh mango shake,true',
  'Chocolate Brownie,Desserts,179.00,🍰,Warm chocolate brownie with walnuts,true',
].join('\n');

/** Offers the template to the browser as a download. */
export function downloadMenuTemplate(): void {
  downloadText(MENU_TEMPLATE_CSV, MENU_TEMPLATE_NAME, MENU_TEMPLATE_TYPE);
}
