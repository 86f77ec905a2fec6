import { afterEach, describe, expect, it, vi } from 'vitest';
import { api } from './api';
import {
  checkServiceAddress,
  currentServiceAddress,
  defaultServiceAddress,
  restoreServiceAddress,
  saveServiceAddress,
  SERVICE_ADDRESS_KEY,
  type HostDocuments,
} from './serviceAddress';

function memoryHost(initial: Record<string, string> = {}, failWrite = false): HostDocuments & { docs: Record<string, string> } {
  const docs = { ...initial };
  return {
    docs,
    read: async (key) => docs[key] ?? null,
    write: async (key, value) => {
      if (failWrite) throw new Error('disk full');
      docs[key] = value;
    },
  };
}

afterEach(() => {
  api.defaults.baseURL = defaultServiceAddress();
  vi.restoreAllMocks();
});

describe('service address', () => {
  it.each([
    ['https://pos.example.in/api/', 'https://pos.example.in/api'],
    ['  http://127.0.0.1:9090/api ', 'http://127.0.0.1:9090/api'],
    ['http://localhost:8081/api', 'http://localhost:8081/api'],
    ['http://[::1]:8081/api', 'http://[::1]:8081/api'],
  ])('accepts %j as %j', (typed, address) => {
    expect(checkServiceAddress(typed)).toEqual({ ok: true, address });
  });

  it.each([
    ['pos.example.in/api', 'full address'],
    ['http://pos.example.in/api', 'https:// unless'],
    ['http://192.168.1.10:8080/api', 'https:// unless'],
    ['ftp://pos.example.in/api', 'start with https://'],
    ['javascript:alert(1)', 'start with https://'],
    ['https://user:pw@pos.example.in/api', 'user name'],
    ['https://pos.example.in/api?x=1', 'query'],
  ])('refuses %j naming the rule', (typed, rule) => {
    const checked = checkServiceAddress(typed);
    expect(checked.ok).toBe(false);
    expect(!checked.ok && checked.reason).toContain(rule);
  });

  it('keeps a chosen address in the host, uses it after a restart, and goes back to the default when cleared', async () => {
    const host = memoryHost();
    expect(await saveServiceAddress('https://pos.example.in/api/', host)).toBe('https://pos.example.in/api');
    expect(host.docs[SERVICE_ADDRESS_KEY]).toBe('https://pos.example.in/api');
    api.defaults.baseURL = defaultServiceAddress(); // a restart
    await restoreServiceAddress(host);
    expect(currentServiceAddress()).toBe('https://pos.example.in/api');
    await saveServiceAddress('', host);
    expect(api.defaults.baseURL).toBe(defaultServiceAddress());
  });

  it('changes nothing when the address is refused or cannot be stored, and ignores a bad stored one', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(saveServiceAddress('http://10.0.0.5/api', memoryHost())).rejects.toThrow('https://');
    await expect(saveServiceAddress('https://pos.example.in/api', memoryHost({}, true))).rejects.toThrow('disk full');
    expect(api.defaults.baseURL).toBe(defaultServiceAddress());
    await restoreServiceAddress(memoryHost({ [SERVICE_ADDRESS_KEY]: 'http://evil.example/api' }));
    expect(api.defaults.baseURL).toBe(defaultServiceAddress());
    await expect(saveServiceAddress('https://pos.example.in/api', null)).rejects.toThrow('desktop terminal');
  });
});
