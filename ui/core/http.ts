// The HTTP client under `api`: the part of axios' instance surface the interface uses (defaults with the
// base URL, query serializer and transport; request and response interceptors; JSON bodies; a failure that
// carries the service's `response`), over XMLHttpRequest. The general client was a sixth of the code loaded
// at start-up; this is what the screens need of it. axios' types describe the shapes, so test transports
// written for axios plug in unchanged.
import type { AxiosAdapter, AxiosError, AxiosResponse, InternalAxiosRequestConfig } from 'axios';

export type HttpConfig = InternalAxiosRequestConfig;

export interface RequestOptions {
  params?: Record<string, unknown>;
  headers?: Record<string, string>;
  /** A DELETE's body (as axios takes it): the reason of a void travels this way. */
  data?: unknown;
}

/** A call that failed: no answer (`ERR_NETWORK`), or an answer outside 2xx in `response`. */
export class HttpError extends Error {
  readonly isAxiosError = true;
  constructor(
    message: string,
    readonly code: string,
    readonly config: HttpConfig,
    readonly response?: AxiosResponse,
  ) {
    super(message);
    this.name = 'HttpError';
  }
}

/** Header names and values as own properties; `set` and `get` as the interceptors use them. */
function headerBag(values: Record<string, string>): HttpConfig['headers'] {
  const bag: Record<string, unknown> = { ...values };
  Object.defineProperty(bag, 'set', {
    value: (name: string, value: string) => {
      bag[name] = value;
      return bag;
    },
  });
  Object.defineProperty(bag, 'get', { value: (name: string) => bag[name] });
  return bag as unknown as HttpConfig['headers'];
}

const isFormData = (data: unknown) => typeof FormData !== 'undefined' && data instanceof FormData;

function parseBody(text: string): unknown {
  if (!text) return '';
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

/** The transport: one XMLHttpRequest (the terminal's tests rewrite its address there). */
export const xhrTransport: AxiosAdapter = (config) =>
  new Promise((resolve, reject) => {
    const serialize = (config.paramsSerializer as { serialize?: (params: Record<string, unknown>) => string } | undefined)?.serialize;
    const query = config.params && serialize ? serialize(config.params as Record<string, unknown>) : '';
    const target = (config.baseURL ?? '') + (config.url ?? '');
    const url = query ? `${target}${target.includes('?') ? '&' : '?'}${query}` : target;
    const xhr = new XMLHttpRequest();
    xhr.open((config.method ?? 'get').toUpperCase(), url, true);
    const body = config.data as XMLHttpRequestBodyInit | undefined;
    for (const [name, value] of Object.entries(config.headers as unknown as Record<string, unknown>)) {
      if (value === undefined || value === null) continue;
      // Without a body there is no content type; a form sets its own, with the boundary.
      if (name.toLowerCase() === 'content-type' && (body === undefined || isFormData(body))) continue;
      xhr.setRequestHeader(name, String(value));
    }
    const noAnswer = () => reject(new HttpError('Network Error', 'ERR_NETWORK', config));
    xhr.onerror = noAnswer;
    xhr.ontimeout = noAnswer;
    xhr.onabort = () => reject(new HttpError('Request aborted', 'ECONNABORTED', config));
    xhr.onload = () => {
      if (xhr.status === 0) {
        noAnswer();
        return;
      }
      const response: AxiosResponse = {
        data: parseBody(xhr.responseText),
        status: xhr.status,
        statusText: xhr.statusText,
        headers: {},
        config,
        request: xhr,
      };
      if (xhr.status >= 200 && xhr.status < 300) resolve(response);
      else {
        const code = xhr.status >= 500 ? 'ERR_BAD_RESPONSE' : 'ERR_BAD_REQUEST';
        reject(new HttpError(`Request failed with status code ${xhr.status}`, code, config, response));
      }
    };
    xhr.send(body ?? null);
  });

type RequestInterceptor = (config: HttpConfig) => HttpConfig | Promise<HttpConfig>;
type ResponseInterceptor = {
  fulfilled: (response: AxiosResponse) => AxiosResponse | Promise<AxiosResponse>;
  rejected: (error: AxiosError) => Promise<never>;
};

export interface HttpDefaults {
  baseURL: string;
  headers: Record<string, string>;
  paramsSerializer: { serialize: (params: Record<string, unknown>, options?: unknown) => string };
}

export function createHttpClient(initial: HttpDefaults) {
  const requestInterceptors: RequestInterceptor[] = [];
  const responseInterceptors: ResponseInterceptor[] = [];
  const defaults: HttpDefaults & { adapter: AxiosAdapter } = {
    ...initial,
    headers: { Accept: 'application/json, text/plain, */*', ...initial.headers },
    adapter: xhrTransport,
  };

  async function send<T>(method: string, url: string, data: unknown, options: RequestOptions = {}): Promise<AxiosResponse<T>> {
    let config = {
      method,
      url,
      baseURL: defaults.baseURL,
      params: options.params,
      paramsSerializer: defaults.paramsSerializer,
      headers: headerBag({ ...defaults.headers, ...options.headers }),
      data: data === undefined || isFormData(data) || typeof data === 'string' ? data : JSON.stringify(data),
    } as HttpConfig;
    for (const intercept of requestInterceptors) config = await intercept(config);
    let answer: Promise<AxiosResponse> = Promise.resolve().then(() => defaults.adapter(config));
    for (const { fulfilled, rejected } of responseInterceptors) answer = answer.then(fulfilled, rejected);
    return answer as Promise<AxiosResponse<T>>;
  }

  return {
    defaults,
    interceptors: {
      request: { use: (intercept: RequestInterceptor) => void requestInterceptors.push(intercept) },
      response: {
        use: (fulfilled: ResponseInterceptor['fulfilled'], rejected: ResponseInterceptor['rejected']) =>
          void responseInterceptors.push({ fulfilled, rejected }),
      },
    },
    get: <T = unknown>(url: string, options?: RequestOptions) => send<T>('get', url, undefined, options),
    delete: <T = unknown>(url: string, options?: RequestOptions) => send<T>('delete', url, options?.data, options),
    post: <T = unknown>(url: string, data?: unknown, options?: RequestOptions) => send<T>('post', url, data, options),
    put: <T = unknown>(url: string, data?: unknown, options?: RequestOptions) => send<T>('put', url, data, options),
    patch: <T = unknown>(url: string, data?: unknown, options?: RequestOptions) => send<T>('patch', url, data, options),
  };
}
