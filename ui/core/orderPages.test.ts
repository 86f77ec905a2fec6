import { afterEach, expect, it } from 'vitest';
import { orderApi } from './api';
import { stubHttp } from './testing/stubHttp';

let stub: ReturnType<typeof stubHttp> | undefined;
afterEach(() => stub?.restore());

it('a range of orders is read page by page until the service has no next page', async () => {
  stub = stubHttp((request) =>
    request.path.includes('cursor=c1')
      ? { status: 200, data: { orders: [{ id: 'b' }], nextCursor: null } }
      : { status: 200, data: { orders: [{ id: 'a' }], nextCursor: 'c1' } },
  );
  const { data } = await orderApi.findEvery({ restaurantId: 'r1', startDate: '2026-01-01', endDate: '2026-12-31' });
  expect(data.map((o) => o.id)).toEqual(['a', 'b']);
  expect(stub.requests).toHaveLength(2);
  expect(stub.requests.every((r) => r.path.includes('limit=1000'))).toBe(true);
});
