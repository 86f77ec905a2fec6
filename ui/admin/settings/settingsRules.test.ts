import { describe, expect, it } from 'vitest';
import { initialSection, visibleSections } from './sections';
import { staffLoginEmail } from './staffLogin';
import { passwordProblem } from './passwordRules';
import { detectionOutcome, detectionFailure, printerSavedMessage, printerSystemText } from './printerDetection';
import { profileFromRestaurant, profileSaveBody, upiIdProblem } from './restaurantProfile';
import { logFolderText } from './logFolderText';

describe('tabs by role', () => {
  it.each([
    ['ADMIN', ['Restaurant', 'Staff Management', 'Account Security', 'Terminal Settings', '🖨️ Printer'], 'restaurant'],
    ['STAFF', ['Terminal Settings', '🖨️ Printer'], 'terminal'],
    ['SUPER_ADMIN', ['Account Security', 'Terminal Settings', '🖨️ Printer'], 'security'],
  ])('%s sees %j and starts on %s', (role, tabs, first) => {
    expect(visibleSections(role).map((tab) => tab.text)).toEqual(tabs);
    expect(initialSection(role)).toBe(first);
    expect(visibleSections(role).some((tab) => tab.key === first)).toBe(true);
  });
});

describe('generated staff login', () => {
  it.each([
    ['cashier', 'Spice Hub #2', 'cashier.spicehub2@staff.zaykora.local'],
    ['  Ravi.K@Somewhere.com ', 'Spice Hub #2', 'ravi.k.spicehub2@staff.zaykora.local'],
    ['WAITER1', 'Café Déjà 9', 'waiter1.cafdj9@staff.zaykora.local'],
  ])('%j at %j → %s', (prefix, restaurant, email) => {
    expect(staffLoginEmail(prefix, restaurant, 'staff.zaykora.local')).toBe(email);
  });
});

describe('own password checks, in order', () => {
  it.each([
    ['abcde', 'abcdX', 'Passwords do not match'],
    ['abc', 'abcd', 'Passwords do not match'],
    ['abcde', 'abcde', 'Password must be at least 6 characters'],
    ['', '', 'Password must be at least 6 characters'],
    ['abcdef', 'abcdef', null],
    ['पासवर्ड१', 'पासवर्ड१', null],
  ])('%j / %j → %s', (newPassword, confirm, problem) => {
    expect(passwordProblem(newPassword, confirm)).toBe(problem);
  });
});

describe('printer detection', () => {
  it('reports no printers as an error and selects nothing', () => {
    expect(detectionOutcome([], '')).toEqual({
      message: {
        type: 'error',
        text: '⚠️ No printers found. Make sure your thermal printer is connected and its driver is installed.',
      },
    });
  });

  it('selects a single printer only when none was chosen', () => {
    expect(detectionOutcome(['ZK80'], '')).toEqual({
      message: { type: 'success', text: '✅ Found 1 printer. Select one below.' },
      select: 'ZK80',
    });
    expect(detectionOutcome(['ZK80'], 'Old').select).toBeUndefined();
    expect(detectionOutcome(['A', 'B'], '').select).toBeUndefined();
    expect(detectionOutcome(['A', 'B'], '').message.text).toBe('✅ Found 2 printers. Select one below.');
  });

  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0', 'installed in Windows'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'set up in CUPS'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', 'added in macOS'],
  ])('names the printers of the system in %s', (agent, words) => {
    expect(printerSystemText(agent)).toContain(words);
  });

  it('words failures and saves', () => {
    expect(detectionFailure(new Error('boom')).text).toBe('❌ Detection failed: boom');
    expect(printerSavedMessage('ZK80').text).toBe(
      '✅ Printer "ZK80" saved! KOT & Bill will now print directly to it.',
    );
  });
});

describe('restaurant profile', () => {
  it('shows rate "5" when none is stored and sends it under both keys', () => {
    const form = profileFromRestaurant({ id: 'r', name: 'Spice Hub', gst_number: '07AAAAA0000A1Z5' });
    expect(form).toEqual({
      name: 'Spice Hub',
      gstNumber: '07AAAAA0000A1Z5',
      gstPercentage: '5',
      address: '',
      phone: '',
      upiId: '',
      roundingMode: 'NONE',
      staffMayVoid: false,
      quickNotes: '',
    });
    expect(profileSaveBody(form)).toEqual({
      name: 'Spice Hub',
      gstNumber: '07AAAAA0000A1Z5',
      gstPercentage: '5',
      address: '',
      phone: '',
      gst_number: '07AAAAA0000A1Z5',
      gst_percentage: '5',
      upiId: null,
      roundingMode: 'NONE',
      staffMayVoid: false,
      quickNotes: [],
    });
  });

  it('reads and sends who may remove sent dishes and the quick notes', () => {
    const form = profileFromRestaurant({ id: 'r', staffMayVoid: true, quickNotes: ['Less spicy', 'Jain'] });
    expect([form.staffMayVoid, form.quickNotes]).toEqual([true, 'Less spicy, Jain']);
    expect(profileSaveBody({ ...form, quickNotes: ' Less spicy,, No onion , Less spicy,' })).toMatchObject({
      staffMayVoid: true,
      quickNotes: ['Less spicy', 'No onion'],
    });
  });

  it('reads and sends the UPI ID and the rounding mode', () => {
    const form = profileFromRestaurant({ id: 'r', upiId: 'spicehub@okaxis', roundingMode: 'RUPEE' });
    expect([form.upiId, form.roundingMode]).toEqual(['spicehub@okaxis', 'RUPEE']);
    expect(profileSaveBody({ ...form, upiId: '  spicehub@okaxis ' })).toMatchObject({ upiId: 'spicehub@okaxis', roundingMode: 'RUPEE' });
    expect(profileFromRestaurant({ id: 'r', upiId: null, roundingMode: 'ODD' })).toMatchObject({ upiId: '', roundingMode: 'NONE' });
  });

  it.each([
    ['', null],
    ['  ', null],
    ['spicehub@okaxis', null],
    [' spicehub@okaxis ', null],
    ['spicehub', 'UPI ID must look like name@bank'],
    ['spice hub@okaxis', 'UPI ID must look like name@bank'],
  ])('UPI ID %j → %s', (upiId, problem) => {
    expect(upiIdProblem(upiId)).toBe(problem);
  });

  it('keeps a stored rate of 0 and rates as text', () => {
    expect(profileFromRestaurant({ id: 'r', gst_percentage: 0 }).gstPercentage).toBe('0');
    expect(profileFromRestaurant({ id: 'r', gst_percentage: 12.5 }).gstPercentage).toBe('12.5');
  });
});

describe('log folder line', () => {
  it('uses the folder own separator', () => {
    expect(logFolderText('C:\\Shop')).toBe('C:\\Shop\\LocalOrders\\');
    expect(logFolderText('/home/pos/orders')).toBe('/home/pos/orders/LocalOrders/');
  });
});
