import { afterEach, describe, expect, it, vi } from 'vitest';
import { stubHttp } from '../testing/stubHttp';
import type { Order } from '../types';
import { KITCHEN_REFRESH_LIMIT_MS, orderForKitchenTicket } from './lifecycle';

const shown: Order = {
  id: 'o1',
  tableId: 't1',
  status: 'PENDING',
  items: [{ id: 'm1', menuItemId: 'm1', name: 'Tea', price: 20, quantity: 2, kotPrintedQuantity: 0 }],
};

let stub: ReturnType<typeof stubHttp> | undefined;
afterEach(() => {
  stub?.restore();
  vi.useRealTimers();
});

describe('the order a kitchen ticket prints', () => {
  it("is the service's current version, printed counts included", async () => {
    stub = stubHttp(() => ({ status: 200, data: { ...shown, revision: 3, items: [{ ...shown.items![0], kotPrintedQuantity: 2 }] } }));
    const order = await orderForKitchenTicket('r1', shown);
    expect(order.items?.[0].kotPrintedQuantity).toBe(2);
  });

  it('is the order as shown when the service does not answer in time: the ticket is not held back', async () => {
    vi.useFakeTimers();
    stub = stubHttp(() => new Promise(() => {}));
    const order = orderForKitchenTicket('r1', shown);
    await vi.advanceTimersByTimeAsync(KITCHEN_REFRESH_LIMIT_MS);
    await expect(order).resolves.toBe(shown);
  });
});
