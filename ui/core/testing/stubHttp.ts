// Test helper: replaces the transport of the `api` client with a scripted one, keeping its
// interceptors, so tests see the requests exactly as the service would.
import { AxiosError, AxiosHeaders, type AxiosAdapter, type InternalAxiosRequestConfig } from 'axios';
import { api } from '../api';

export interface SeenRequest {
  method: string;
  url: string;
  /** Path with query string, relative to the base URL. */
  path: string;
  body: unknown;
  headers: Record<string, unknown>;
}

export interface StubReply {
  status: number;
  data?: unknown;
}

export type StubHandler = (request: SeenRequest) => StubReply | 'network-error' | Promise<StubReply | 'network-error'>;

/** Installs a scripted transport; answers the list of requests seen. `restore()` puts the real one back. */
export function stubHttp(handler: StubHandler): { requests: SeenRequest[]; restore: () => void } {
  const original = api.defaults.adapter;
  const requests: SeenRequest[] = [];
  const adapter: AxiosAdapter = async (config: InternalAxiosRequestConfig) => {
    const query = config.params ? api.defaults.paramsSerializer && typeof api.defaults.paramsSerializer === 'object' && api.defaults.paramsSerializer.serialize
      ? api.defaults.paramsSerializer.serialize(config.params, {})
      : '' : '';
    const url = config.url ?? '';
    const body = typeof config.data === 'string' && config.data ? JSON.parse(config.data) : config.data ?? undefined;
    const seen: SeenRequest = {
      method: (config.method ?? 'get').toUpperCase(),
      url,
      path: query ? `${url}?${query}` : url,
      body,
      headers: AxiosHeaders.from(config.headers).toJSON(),
    };
    requests.push(seen);
    const reply = await handler(seen);
    if (reply === 'network-error') {
      throw new AxiosError('Network Error', AxiosError.ERR_NETWORK, config);
    }
    const response = {
      data: reply.data ?? '',
      status: reply.status,
      statusText: String(reply.status),
      headers: {},
      config,
      request: {},
    };
    if (reply.status >= 200 && reply.status < 300) return response;
    throw new AxiosError(`Request failed with status code ${reply.status}`, AxiosError.ERR_BAD_RESPONSE, config, {}, response);
  };
  api.defaults.adapter = adapter;
  return {
    requests,
    restore: () => {
      api.defaults.adapter = original;
    },
  };
}
