// The client under `api` against a real loopback server: what goes out (method, path, query, headers,
// body) and what comes back (parsed answer, or a failure carrying the service's response or saying none came).
import { createServer, type IncomingMessage, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { encodeQuery } from './api';
import { createHttpClient, HttpError } from './http';

interface Seen {
  method: string;
  url: string;
  headers: IncomingMessage['headers'];
  body: string;
}

let server: Server;
let base: string;
let seen: Seen[] = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      // The page's origin differs from the server's: the browser asks first.
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.setHeader('Access-Control-Allow-Headers', '*');
      res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE');
      if (req.method === 'OPTIONS') {
        res.writeHead(204).end();
        return;
      }
      seen.push({ method: req.method ?? '', url: req.url ?? '', headers: req.headers, body });
      const [status, text] = (
        {
          '/ok': [200, '{"id":"o1","items":[1,2]}'],
          '/text': [200, 'plain words'],
          '/empty': [204, ''],
          '/conflict': [409, '{"message":"Order was paid elsewhere","code":"ORDER_CLOSED"}'],
          '/down': [503, '{"message":"Service unavailable"}'],
        } as Record<string, [number, string]>
      )[(req.url ?? '').split('?')[0]] ?? [404, ''];
      res.writeHead(status, { 'Content-Type': 'application/json' }).end(text);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

const client = (baseURL: string) =>
  createHttpClient({ baseURL, headers: { 'Content-Type': 'application/json' }, paramsSerializer: { serialize: encodeQuery } });

describe('requests and answers', () => {
  it.each([
    ['a GET with a query', (c: ReturnType<typeof client>) => c.get('/ok', { params: { restaurantId: 'r 1', absent: undefined } }), 'GET', '/ok?restaurantId=r%201', '', { id: 'o1', items: [1, 2] }],
    ['a POST with a JSON body and a key', (c: ReturnType<typeof client>) => c.post('/ok', { a: 1 }, { headers: { 'Idempotency-Key': 'k1' } }), 'POST', '/ok', '{"a":1}', { id: 'o1', items: [1, 2] }],
    ['a PATCH answered with text', (c: ReturnType<typeof client>) => c.patch('/text', { b: 2 }), 'PATCH', '/text', '{"b":2}', 'plain words'],
    ['a DELETE answered with nothing', (c: ReturnType<typeof client>) => c.delete('/empty'), 'DELETE', '/empty', '', ''],
    ['a DELETE with a JSON body (a void reason)', (c: ReturnType<typeof client>) => c.delete('/empty', { data: { voidReason: 'Guest left' } }), 'DELETE', '/empty', '{"voidReason":"Guest left"}', ''],
  ])('%s', async (_, call, method, url, body, data) => {
    seen = [];
    const answer = await call(client(base));
    expect(answer).toMatchObject({ data, status: url === '/empty' ? 204 : 200 });
    expect(seen).toHaveLength(1);
    expect(seen[0]).toMatchObject({ method, url, body });
    // A body is sent as JSON; a call without one says no content type.
    expect(seen[0].headers['content-type']).toBe(body ? 'application/json' : undefined);
    if (method === 'POST') expect(seen[0].headers['idempotency-key']).toBe('k1');
  });

  it.each([
    ['a refusal', '/conflict', 409, 'ERR_BAD_REQUEST', { message: 'Order was paid elsewhere', code: 'ORDER_CLOSED' }],
    ['a server failure', '/down', 503, 'ERR_BAD_RESPONSE', { message: 'Service unavailable' }],
  ])('%s rejects with the service response', async (_, path, status, code, data) => {
    const failure = await client(base).post(path, {}).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(HttpError);
    expect(failure).toMatchObject({ code, message: `Request failed with status code ${status}`, response: { status, data } });
  });

  it('no answer rejects without a response', async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, '127.0.0.1', resolve));
    const port = (closed.address() as AddressInfo).port;
    await new Promise<void>((resolve) => closed.close(() => resolve()));
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {}); // jsdom reports the refused connection
    const failure = await client(`http://127.0.0.1:${port}`).get('/ok').catch((error: unknown) => error);
    quiet.mockRestore();
    expect(failure).toMatchObject({ code: 'ERR_NETWORK', message: 'Network Error' });
    expect((failure as HttpError).response).toBeUndefined();
  });
});

describe('interceptors and transport', () => {
  it('runs the request interceptor before and the response interceptor after the transport', async () => {
    const c = client('');
    const order: string[] = [];
    c.interceptors.request.use((config) => {
      order.push('request');
      config.headers.set('Authorization', 'Bearer t');
      return config;
    });
    c.interceptors.response.use(
      (response) => {
        order.push('response');
        return response;
      },
      (error) => Promise.reject(error),
    );
    c.defaults.adapter = async (config) => {
      order.push(`transport ${(config.headers as unknown as Record<string, string>).Authorization}`);
      return { data: 'ok', status: 200, statusText: 'OK', headers: {}, config };
    };
    await expect(c.get('/x')).resolves.toMatchObject({ data: 'ok' });
    expect(order).toEqual(['request', 'transport Bearer t', 'response']);
  });
});
