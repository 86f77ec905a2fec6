// The figures every drawn bill shares, whichever order it is drawn from.

/** One bill line: the name in capitals, quantity, unit price and their product. */
export interface BillRow {
  name: string;
  quantity: number;
  price: number;
  amount: number;
}

/** The totals block of a bill. */
export interface BillAmounts {
  subtotal: number;
  discount: number;
  tax: number;
  cgst: number;
  sgst: number;
  roundOff: number;
  net: number;
  /** Half of the GST rate as shown beside CGST and SGST. */
  halfRate: string;
}
