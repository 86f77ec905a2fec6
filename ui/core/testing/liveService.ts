/// <reference types="node" />
// Test rig: the real cloud service (build/zaykora-cloud on a loopback port with a fresh SQLite database,
// started by the browser tests' harness) behind the interface's own `api` client, with a scripted network
// in between: the browser's online flag, requests that get no answer, answers that are lost after the
// service acted, and gateway errors, per request.
import { AxiosError, AxiosHeaders, type AxiosAdapter, type InternalAxiosRequestConfig } from 'axios';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, vi } from 'vitest';
import { api } from '../api';

const repoRoot = resolve(__dirname, '../../..');
export const CLOUD_BIN = process.env.ZK_CLOUD_BIN || join(repoRoot, 'build/zaykora-cloud');

/** True when the service binary and the interface build are there (a built checkout). */
export const liveServiceAvailable =
  existsSync(CLOUD_BIN) && existsSync(join(process.env.ZK_UI_DIST || join(repoRoot, 'build/ui-dist'), 'index.html'));

/** A JSON answer of the service, read field by field by the tests (the one loosely typed value here). */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type AnyJson = any;

/** What happens to one request: it goes through, gets no answer, is done but its answer lost, or a status answers instead. */
export type Fault = 'none' | 'no-answer' | 'lost-answer' | number;

export interface SeenCall {
  method: string;
  path: string;
  body: unknown;
  status: number | 'no-answer' | 'lost-answer';
}

export interface LiveService {
  apiUrl: string;
  stop: () => Promise<void>;
  /** A JSON request straight to the service (another terminal, or a check), not through the network script. */
  request: (method: string, path: string, options?: { token?: string; body?: unknown; query?: Record<string, unknown>; allowFailure?: boolean }) => Promise<{ status: number; body: AnyJson }>;
}

export interface Seed {
  restaurantId: string;
  admin: { token: string; email: string; password: string };
  staff: { token: string; email: string; password: string } | null;
  tables: { id: string; number: string }[];
  items: { id: string; name: string; price: number; categoryId: string }[];
}

type Harness = {
  startService: (options?: unknown) => Promise<LiveService>;
  seedRestaurant: (service: LiveService, options?: unknown) => Promise<AnyJson>;
};

async function harness(): Promise<Harness> {
  // @ts-expect-error plain JavaScript shared with the browser tests
  return (await import('../../../e2e/lib/harness.mjs')) as Harness;
}

export async function startLiveService(): Promise<LiveService> {
  return (await harness()).startService();
}

/** A restaurant with an admin, a staff account, tables and a small menu. */
export async function seedLive(service: LiveService, tables = ['1', '2', '3', '4']): Promise<Seed> {
  const seed = await (await harness()).seedRestaurant(service, {
    tables,
    menu: { Starters: [['Paneer Tikka', 220], ['Veg Spring Roll', 160]], Mains: [['Dal Makhani', 260], ['Butter Naan', 45]] },
  });
  const rid = seed.restaurant?.id ?? seed.restaurantId ?? seed.rid;
  const { body: tableList } = await service.request('GET', '/tables', { token: seed.admin.token, query: { restaurantId: rid } });
  const { body: itemList } = await service.request('GET', '/menu-items', { token: seed.admin.token, query: { restaurantId: rid } });
  return {
    restaurantId: rid,
    admin: seed.admin,
    staff: seed.staff ?? null,
    tables: tableList.map((t: AnyJson) => ({ id: t.id, number: String(t.number) })),
    items: itemList.map((m: AnyJson) => ({ id: m.id, name: m.name, price: Number(m.price), categoryId: m.categoryId })),
  };
}

/** The scripted network between the interface and the service. */
export class Network {
  online = true;
  calls: SeenCall[] = [];
  private faults: ((method: string, path: string) => Fault | undefined)[] = [];
  private hooks: { method: string; path: RegExp; run: () => Promise<void> | void }[] = [];

  /** Runs `run` once, after the service has acted on the next matching request and before its answer arrives. */
  whileAnswering(method: string, path: RegExp, run: () => Promise<void> | void): void {
    this.hooks.push({ method, path, run });
  }

  /** The hook for this request, taken off the list. */
  takeHook(method: string, path: string): (() => Promise<void> | void) | undefined {
    const at = this.hooks.findIndex((hook) => hook.method === method && hook.path.test(path));
    if (at < 0) return undefined;
    return this.hooks.splice(at, 1)[0].run;
  }

  /** Adds a rule; the first rule that answers decides. Answers a function that removes it. */
  rule(decide: (method: string, path: string) => Fault | undefined): () => void {
    this.faults.push(decide);
    return () => {
      this.faults = this.faults.filter((f) => f !== decide);
    };
  }

  clear(): void {
    this.faults = [];
    this.hooks = [];
  }

  fault(method: string, path: string): Fault {
    for (const decide of this.faults) {
      const f = decide(method, path);
      if (f !== undefined) return f;
    }
    return 'none';
  }
}

let onlineFlag = () => true;
Object.defineProperty(window.navigator, 'onLine', { configurable: true, get: () => onlineFlag() });

/** Points the `api` client at the service through `net`; answers a function that puts the old transport back. */
export function connect(service: LiveService, net: Network): () => void {
  const originalAdapter = api.defaults.adapter;
  const originalBase = api.defaults.baseURL;
  onlineFlag = () => net.online;
  const adapter: AxiosAdapter = async (config: InternalAxiosRequestConfig) => {
    const method = (config.method ?? 'get').toUpperCase();
    const query = config.params ? new URLSearchParams(
      Object.entries(config.params as Record<string, unknown>).filter(([, v]) => v !== undefined && v !== null).map(([k, v]) => [k, String(v)]),
    ).toString() : '';
    const path = (config.url ?? '') + (query ? `?${query}` : '');
    const body = typeof config.data === 'string' && config.data ? JSON.parse(config.data) : undefined;
    const fault = net.online ? net.fault(method, path) : 'no-answer';
    const fail = (status: SeenCall['status']) => {
      net.calls.push({ method, path, body, status });
      return new AxiosError('Network Error', AxiosError.ERR_NETWORK, config);
    };
    if (fault === 'no-answer') throw fail('no-answer');
    const respond = (status: number, data: unknown) => {
      net.calls.push({ method, path, body, status });
      const response = { data, status, statusText: String(status), headers: {}, config, request: {} };
      if (status >= 200 && status < 300) return response;
      throw new AxiosError(`Request failed with status code ${status}`, AxiosError.ERR_BAD_RESPONSE, config, {}, response);
    };
    if (typeof fault === 'number') return respond(fault, { statusCode: fault, message: 'Bad Gateway' });
    const headers = AxiosHeaders.from(config.headers).toJSON() as Record<string, string>;
    const res = await fetch(service.apiUrl + path, {
      method,
      headers: {
        'Content-Type': 'application/json',
        ...(headers.Authorization ? { Authorization: headers.Authorization } : {}),
        ...(headers['Idempotency-Key'] ? { 'Idempotency-Key': headers['Idempotency-Key'] } : {}),
      },
      body: typeof config.data === 'string' && config.data ? config.data : undefined,
      signal: AbortSignal.timeout(15000),
    });
    const text = await res.text();
    const hook = net.takeHook(method, path);
    if (hook) await hook();
    if (fault === 'lost-answer') throw fail('lost-answer');
    let data: unknown = text;
    try {
      data = text ? JSON.parse(text) : '';
    } catch {
      /* a text body */
    }
    return respond(res.status, data);
  };
  api.defaults.adapter = adapter;
  api.defaults.baseURL = '';
  return () => {
    api.defaults.adapter = originalAdapter;
    api.defaults.baseURL = originalBase;
    onlineFlag = () => true;
  };
}

/**
 * One terminal of several sharing this test's window: its own local storage, swapped in while it works.
 * A terminal may work while another waits in the middle of a request (a hook of `Network.whileAnswering`):
 * the waiting one's storage is put back afterwards.
 */
export class Terminal {
  private static active: Terminal | null = null;
  private saved: Record<string, string> = {};

  constructor(token: string) {
    this.saved.token = token;
  }

  async run<T>(work: () => Promise<T> | T): Promise<T> {
    const leave = this.enter();
    try {
      return await work();
    } finally {
      leave();
    }
  }

  /** Synchronous work on this terminal's storage (a look at its queue, say). */
  peek<T>(work: () => T): T {
    const leave = this.enter();
    try {
      return work();
    } finally {
      leave();
    }
  }

  /** Puts this terminal's storage in place; answers how to put the previous one back. */
  private enter(): () => void {
    const outer = Terminal.active;
    if (outer === this) return () => {};
    outer?.save();
    this.load();
    Terminal.active = this;
    return () => {
      this.save();
      Terminal.active = outer;
      outer?.load();
    };
  }

  private load(): void {
    localStorage.clear();
    for (const [key, value] of Object.entries(this.saved)) localStorage.setItem(key, value);
  }

  private save(): void {
    this.saved = {};
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i)!;
      this.saved[key] = localStorage.getItem(key)!;
    }
  }
}

/**
 * The hooks of a suite against the live service: one service for the file; per test a fresh restaurant, a
 * scripted network, empty storage holding the administrator's token, and quiet console errors and warnings.
 * `started` and `seeded` hand the pieces to the suite's own variables.
 */
export function liveSuiteHooks(on: { started: (service: LiveService) => void; seeded: (seed: Seed, net: Network) => void }): void {
  let service: LiveService | undefined;
  let disconnect: (() => void) | undefined;
  beforeAll(async () => {
    if (!liveServiceAvailable) return;
    service = await startLiveService();
    on.started(service);
  }, 60000);
  afterAll(async () => {
    await service?.stop();
  });
  beforeEach(async () => {
    if (!liveServiceAvailable || !service) return;
    const seed = await seedLive(service);
    const net = new Network();
    disconnect = connect(service, net);
    localStorage.clear();
    localStorage.setItem('token', seed.admin.token);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    on.seeded(seed, net);
  });
  afterEach(() => {
    disconnect?.();
    vi.restoreAllMocks();
  });
}
