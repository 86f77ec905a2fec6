import { describe, expect, it } from 'vitest';
import { classifyRefusal, REASON, type Refusal, type Verdict } from './classify';

const refusal = (over: Partial<Refusal>): Refusal => ({
  type: 'CREATE_ORDER', sentBefore: false, hasBase: true, status: 409, text: '', message: '', merges: 0, ...over,
});
const mismatch = 'Paid ₹126.00 offline; the bill is now ₹215.78. Collect the difference or correct the order.';

// What a refused send of each kind of entry turns into; every rule of the replay's classification is a row.
describe('classification of a refused send', () => {
  it.each<[string, Partial<Refusal>, Verdict]>([
    ['an order deleted on purpose elsewhere drops every change of it', { code: 'ORDER_GONE' }, { action: 'drop-order' }],
    ['a payment of a deleted order goes with it', { type: 'COMPLETE_PAYMENT', code: 'ORDER_GONE' }, { action: 'drop-order' }],
    ['an order delete meeting 404 drops the order', { type: 'DELETE_ORDER', status: 404 }, { action: 'drop-order' }],
    ['a table delete meeting 404 is done', { type: 'DELETE_TABLE', status: 404 }, { action: 'done' }],
    ['a kitchen mark of a vanished order is done', { type: 'MARK_KOT_PRINTED', status: 404 }, { action: 'done' }],
    ['a sent table create meeting "duplicate" made it', { type: 'CREATE_TABLE', sentBefore: true, message: 'duplicate id' }, { action: 'done' }],
    ['an unsent table create meeting "duplicate" is refused', { type: 'CREATE_TABLE', message: 'duplicate id', text: 'duplicate id' }, { action: 'park', reason: 'duplicate id' }],
    ["another terminal's change: merged and sent again", { code: 'REVISION_CONFLICT', carriesOrder: true, merges: 2 }, { action: 'merge' }],
    ['merged three times on a busy table: merged, sent in the next pass, never parked', { code: 'REVISION_CONFLICT', carriesOrder: true, merges: 3 }, { action: 'merge-later' }],
    ['a conflict without the current order is refused', { code: 'REVISION_CONFLICT', message: 'conflict' }, { action: 'park', reason: 'conflict' }],
    ['a change of an order paid elsewhere waits for a person', { code: 'ORDER_CLOSED' }, { action: 'park', reason: REASON.paidElsewhere }],
    ['a payment on a bill that moved waits with both figures', { type: 'COMPLETE_PAYMENT', code: 'AMOUNT_MISMATCH', message: mismatch, text: 'Conflict' }, { action: 'park', reason: mismatch }],
    ['a re-queued create of an order the service holds is done', { hasBase: false, text: 'duplicate: an order with this id already exists' }, { action: 'done' }],
    ['a 403 waits for a person who may', { type: 'DELETE_ORDER', status: 403, message: 'Admins only' }, { action: 'park', reason: REASON.notAllowed('Admins only') }],
    ['a 400 is refused with the service sentence', { status: 400, message: 'Bad table' }, { action: 'park', reason: 'Bad table' }],
    ['a 400 without a sentence names its status', { status: 400 }, { action: 'park', reason: 'Refused by the service (400).' }],
    ['a 500 naming a constraint is refused', { status: 500, text: 'FOREIGN KEY constraint failed', message: 'FOREIGN KEY constraint failed' }, { action: 'park', reason: 'FOREIGN KEY constraint failed' }],
    ['a session that ended keeps it for the next sign-in', { type: 'MARK_KOT_PRINTED', status: 401 }, { action: 'retry-later' }],
    ['a plain 500 is tried again later', { status: 500, text: 'boom' }, { action: 'retry-later' }],
    ['a gateway error is tried again later', { status: 502 }, { action: 'retry-later' }],
    ['no answer at all is tried again later', { status: undefined, sentBefore: true }, { action: 'retry-later' }],
  ])('%s', (_, over, verdict) => {
    expect(classifyRefusal(refusal(over))).toEqual(verdict);
  });
});
