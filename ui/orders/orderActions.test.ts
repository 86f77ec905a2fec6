// The shared order operations as both screens run them: who is refused, what is asked, what is said after
// each outcome, and the one way a failure becomes text.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OrderRefusal } from '../core/orders/lifecycle';
import type { Table } from '../core/types';
import { ORDER_ACTIONS, runOrderAction, type OrderScreen } from './orderActions';

const lifecycle = vi.hoisted(() => ({
  transferOrder: vi.fn(),
  deleteOrder: vi.fn(),
  clearTable: vi.fn(),
  completeOrder: vi.fn(),
}));
vi.mock('../core/orders/lifecycle', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../core/orders/lifecycle')>()),
  ...lifecycle,
}));

const table: Table = { id: 't1', number: '1', status: 'OCCUPIED', currentOrderId: 'o1' };
const INPUTS = {
  transfer: { orderId: 'o1', tableId: 't1', newTableId: 't2' },
  deleteOrder: { restaurantId: 'r', orderId: 'o1', tables: [table], tableId: 't1' },
  clearTable: { restaurantId: 'r', table, tables: [table] },
  complete: { restaurantId: 'r', orderId: 'o1', method: 'CASH' as const, tables: [table], tableId: 't1' },
};
type Name = keyof typeof INPUTS;
const PERFORMS: Record<Name, ReturnType<typeof vi.fn>> = {
  transfer: lifecycle.transferOrder,
  deleteOrder: lifecycle.deleteOrder,
  clearTable: lifecycle.clearTable,
  complete: lifecycle.completeOrder,
};

let said: string[];
let asked: string[];
let answer: boolean;
beforeEach(() => {
  said = [];
  asked = [];
  answer = true;
  vi.spyOn(window, 'alert').mockImplementation((text) => void said.push(String(text)));
  vi.spyOn(window, 'confirm').mockImplementation((text) => {
    asked.push(String(text));
    return answer;
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  Object.values(lifecycle).forEach((fn) => fn.mockReset());
});

/** Runs `name` on `screen` as `role`; the steps the screen takes once done are recorded in `steps`. */
async function run(name: Name, screen: OrderScreen, role = 'ADMIN') {
  const steps: string[] = [];
  const action = ORDER_ACTIONS[name] as (typeof ORDER_ACTIONS)['transfer'];
  await runOrderAction(action, {
    screen,
    role,
    input: INPUTS[name] as never,
    after: () => {
      steps.push(`after, with ${said.length} said`);
    },
  });
  return steps;
}

const SCREENS: OrderScreen[] = ['pos', 'floor'];

describe('order operations', () => {
  it.each<[Name, OrderScreen, string]>([
    ['deleteOrder', 'pos', 'Staff members cannot delete orders or clear active tables. Tables can only be cleared when an order is finalized.'],
    ['deleteOrder', 'floor', 'Staff members cannot delete orders or clear active tables. Tables can only be cleared when an order is finalized.'],
    ['clearTable', 'pos', 'Staff members cannot clear tables directly. Tables are cleared automatically when an order is finalized.'],
    ['clearTable', 'floor', 'Staff members cannot clear tables directly. Tables are cleared automatically when an order is finalized.'],
  ])('%s on the %s screen refuses staff before anything happens', async (name, screen, refusal) => {
    expect(await run(name, screen, 'STAFF')).toEqual([]);
    expect([said, asked]).toEqual([[refusal], []]);
    expect(PERFORMS[name]).not.toHaveBeenCalled();
  });

  it.each(SCREENS)('transfer and complete on the %s screen are open to staff', async (screen) => {
    lifecycle.transferOrder.mockResolvedValue('done');
    lifecycle.completeOrder.mockResolvedValue({ via: 'service', order: { id: 'o1' } });
    expect(await run('transfer', screen, 'STAFF')).toHaveLength(1);
    expect(await run('complete', screen, 'STAFF')).toHaveLength(1);
  });

  it.each<[Name, OrderScreen, string]>([
    ['deleteOrder', 'pos', 'Are you sure you want to delete this order and clear the table? This action cannot be undone.'],
    ['deleteOrder', 'floor', 'Are you sure you want to delete this order and clear the table? This action cannot be undone.'],
    ['complete', 'pos', 'Finalize this order using CASH and clear the table?'],
  ])('%s on the %s screen asks first; a "no" changes nothing', async (name, screen, question) => {
    answer = false;
    expect(await run(name, screen)).toEqual([]);
    expect([asked, said]).toEqual([[question], []]);
    expect(PERFORMS[name]).not.toHaveBeenCalled();
  });

  it('the floor finalizes without asking, and nothing else asks', async () => {
    lifecycle.completeOrder.mockResolvedValue({ via: 'service', order: { id: 'o1' } });
    lifecycle.transferOrder.mockResolvedValue('done');
    lifecycle.clearTable.mockResolvedValue({ via: 'service' });
    await run('complete', 'floor');
    for (const screen of SCREENS) {
      await run('transfer', screen);
      await run('clearTable', screen);
    }
    expect(asked).toEqual([]);
  });

  it.each<[Name, OrderScreen, unknown, string[]]>([
    ['transfer', 'pos', 'done', ['Table transferred successfully!']],
    ['transfer', 'floor', 'done', ['Table transferred successfully!']],
    ['deleteOrder', 'pos', { via: 'service' }, ['Order deleted and table cleared successfully!']],
    ['deleteOrder', 'pos', { via: 'queue', tables: [] }, ['Order deleted and table cleared successfully (Offline)!']],
    ['deleteOrder', 'floor', { via: 'queue', tables: [] }, ['Order deleted and table cleared successfully (Offline)!']],
    ['clearTable', 'pos', { via: 'service' }, ['Table cleared successfully!']],
    ['clearTable', 'floor', { via: 'local', tables: [] }, ['Table cleared successfully (Offline)!']],
    ['complete', 'pos', { via: 'service', order: { id: 'o1' } }, []],
    ['complete', 'pos', { via: 'queue', order: undefined, tables: [] }, []],
    ['complete', 'floor', { via: 'service', order: { id: 'o1' } }, ['Order finalized successfully!']],
    ['complete', 'floor', { via: 'queue', order: undefined, tables: [] }, ['Order finalized successfully (Offline Queue)!']],
  ])('%s on the %s screen, done as %j: the screen follows first, then it is said', async (name, screen, result, texts) => {
    PERFORMS[name].mockResolvedValue(result);
    expect(await run(name, screen)).toEqual(['after, with 0 said']);
    expect(said).toEqual(texts);
  });

  it.each<[OrderScreen, string]>([
    ['pos', 'Table transfer requires online connection.'],
    ['floor', 'Transfer Table is only available when online to prevent sync conflicts.'],
  ])('a transfer on the %s screen while offline only says so', async (screen, text) => {
    lifecycle.transferOrder.mockResolvedValue('offline');
    expect(await run('transfer', screen)).toEqual([]);
    expect(said).toEqual([text]);
  });

  const serviceRefusal = Object.assign(new Error('Request failed with status code 409'), {
    response: { status: 409, data: { statusCode: 409, message: 'This order is already paid.', error: 'Conflict' } },
  });
  const FALLBACKS: [Name, OrderScreen, string, string][] = [
    ['transfer', 'pos', 'Failed to transfer table:', 'Failed to transfer table.'],
    ['transfer', 'floor', 'Failed to transfer table:', 'Failed to transfer table'],
    ['deleteOrder', 'pos', 'Failed to delete order:', 'Failed to delete order.'],
    ['deleteOrder', 'floor', 'Failed to delete order:', 'Failed to delete order.'],
    ['clearTable', 'pos', 'Failed to clear table:', 'Failed to clear table.'],
    ['clearTable', 'floor', 'Failed to clear table:', 'Failed to clear table.'],
    ['complete', 'pos', 'Failed to complete order:', 'Failed to complete order.'],
    ['complete', 'floor', 'Failed to finalize order:', 'Failed to finalize order'],
  ];
  it.each(FALLBACKS)('%s on the %s screen tells a failure one way: refusal, else the service, else its own text', async (name, screen, log, fallback) => {
    const errors = [new OrderRefusal('Wait for the queue.'), serviceRefusal, new Error('Network Error'), { response: { data: 'Bad Gateway' } }];
    for (const error of errors) {
      PERFORMS[name].mockRejectedValueOnce(error);
      expect(await run(name, screen)).toEqual([]);
    }
    expect(said).toEqual(['Wait for the queue.', 'This order is already paid.', fallback, fallback]);
    expect(vi.mocked(console.error).mock.calls.map((call) => call[0])).toEqual([log, log, log, log]);
  });

  describe('cancelling an order whose dishes the kitchen has', () => {
    const sent = { id: 'o1', items: [{ id: 'l1', menuItemId: 'dal', quantity: 3, kotPrintedQuantity: 2, price: 100 }] };
    const ask = '2 dishes were already sent to the kitchen. Why are they being removed?';
    const tooShort = 'Removing dishes the kitchen already has needs a reason of at least 3 characters. Nothing was changed.';
    it.each<[string, string | null, string | null, string[]]>([
      ['a reason given goes with the cancellation', '  Guest walked out ', 'Guest walked out', ['Order deleted and table cleared successfully!']],
      ['no reason: nothing happens', null, null, []],
      ['too short a reason: told, nothing happens', ' ab ', null, [tooShort]],
    ])('%s', async (_name, typed, sentReason, texts) => {
      const prompts: string[] = [];
      vi.spyOn(window, 'prompt').mockImplementation((text) => {
        prompts.push(String(text));
        return typed;
      });
      lifecycle.deleteOrder.mockResolvedValue({ via: 'service' });
      await runOrderAction(ORDER_ACTIONS.deleteOrder, { screen: 'pos', role: 'ADMIN', input: { ...INPUTS.deleteOrder, order: sent }, after: () => {} });
      expect(prompts).toEqual([ask]);
      expect(said).toEqual(texts);
      if (sentReason === null) expect(lifecycle.deleteOrder).not.toHaveBeenCalled();
      else expect(lifecycle.deleteOrder).toHaveBeenCalledWith('r', 'o1', [table], 't1', sentReason);
    });

    it('an order the kitchen never saw is cancelled without a reason', async () => {
      const prompt = vi.spyOn(window, 'prompt');
      lifecycle.deleteOrder.mockResolvedValue({ via: 'service' });
      const unsent = { id: 'o1', items: [{ id: 'l1', menuItemId: 'dal', quantity: 3, kotPrintedQuantity: 0, price: 100 }] };
      await runOrderAction(ORDER_ACTIONS.deleteOrder, { screen: 'floor', role: 'ADMIN', input: { ...INPUTS.deleteOrder, order: unsent }, after: () => {} });
      expect(prompt).not.toHaveBeenCalled();
      expect(lifecycle.deleteOrder).toHaveBeenCalledWith('r', 'o1', [table], 't1', undefined);
    });
  });

  it('a failure while the screen follows is told like a failed operation', async () => {
    lifecycle.transferOrder.mockResolvedValue('done');
    await runOrderAction(ORDER_ACTIONS.transfer, {
      screen: 'pos',
      role: 'ADMIN',
      input: INPUTS.transfer,
      after: async () => {
        throw new Error('reload failed');
      },
    });
    expect(said).toEqual(['Failed to transfer table.']);
  });
});
