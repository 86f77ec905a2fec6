// Test helper: the successful answer of the `api` client, as the typed API functions resolve it.
import { AxiosHeaders, type AxiosResponse } from 'axios';

export function okResponse<T>(data: T): AxiosResponse<T> {
  return { data, status: 200, statusText: 'OK', headers: {}, config: { headers: new AxiosHeaders() } };
}

export const apiReply = <T,>(data: T): Promise<AxiosResponse<T>> => Promise.resolve(okResponse(data));
