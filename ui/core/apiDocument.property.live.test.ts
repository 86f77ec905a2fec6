// Requests generated from the service's own API document (GET /api/openapi.json) against the real service:
// every request the document calls valid is accepted (2xx, or 409 when it collides with a record made
// before), never refused as malformed (400) and never a server error. A fixed seed and a small count here;
// bench/service/property_run.sh runs the same with many more (ZK_PROPERTY_RUNS).
import fc from 'fast-check';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { arbitraryFromSchema, type Schema } from './testing/schemaArbitrary';
import { liveServiceAvailable, seedLive, startLiveService, type LiveService, type Seed } from './testing/liveService';

const RUNS = Number(process.env.ZK_PROPERTY_RUNS) || 40;
const SEED = Number(process.env.ZK_PROPERTY_SEED) || 26;

let service: LiveService;
let seed: Seed;
let document: Schema;

beforeAll(async () => {
  if (!liveServiceAvailable) return;
  service = await startLiveService();
  seed = await seedLive(service);
  document = (await service.request('GET', '/openapi.json')).body;
}, 60000);
afterAll(async () => {
  await service?.stop();
});

/** The operations generated, each with the members that must name this restaurant's records. */
function operations(): { method: string; path: string; fixed: Record<string, unknown> }[] {
  const restaurantId = seed.restaurantId;
  // Orders take the first item; the changes go to the second, so that order figures stay within their stated
  // maximum (a line's price times its quantity), which no schema can express.
  const [item, changed] = seed.items;
  return [
    { method: 'POST', path: '/categories', fixed: { restaurantId, id: undefined } },
    { method: 'POST', path: '/menu-items', fixed: { restaurantId, categoryId: item.categoryId, id: undefined } },
    { method: 'PATCH', path: `/menu-items/${changed.id}`, fixed: { categoryId: changed.categoryId } },
    { method: 'POST', path: '/tables', fixed: { restaurantId, id: undefined } },
    { method: 'POST', path: '/coupons', fixed: { restaurantId, id: undefined } },
    {
      method: 'POST',
      path: '/orders',
      // The menu's own prices (a price the menu never had is refused by design, not by the document).
      fixed: { restaurantId, tableId: seed.tables[0].id, menuItemId: item.id, price: undefined, id: undefined, baseRevision: undefined },
    },
  ];
}

/** The request body schema the document gives an operation. */
function bodySchema(method: string, path: string): Schema {
  const templated = path.replace(/\/menu-items\/[^/]+$/, '/menu-items/{id}');
  return document.paths[templated][method.toLowerCase()].requestBody.content['application/json'].schema;
}

describe.skipIf(!liveServiceAvailable)('requests valid by the API document', () => {
  it('are accepted, never refused as malformed and never a server error', async () => {
    const token = seed.admin.token;
    const requests = fc.oneof(
      ...operations().map((op) =>
        arbitraryFromSchema(document, bodySchema(op.method, op.path), op.fixed).map((body) => ({ ...op, body })),
      ),
    );
    await fc.assert(
      fc.asyncProperty(requests, async ({ method, path, body }) => {
        const answer = await service.request(method, path, { token, body, allowFailure: true });
        const accepted = (answer.status >= 200 && answer.status < 300) || answer.status === 409;
        expect(accepted, `${method} ${path} ${JSON.stringify(body).slice(0, 400)} -> ${answer.status} ${JSON.stringify(answer.body)}`).toBe(true);
      }),
      { seed: SEED, numRuns: RUNS, endOnFailure: true },
    );
  }, 600000);
});
