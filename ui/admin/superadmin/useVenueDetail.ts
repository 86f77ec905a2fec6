import { useState } from 'react';
import { restaurantApi, userApi } from '../../core/api';
import type { ExplorerAnalytics, Restaurant } from '../../core/types';
import { useSingleFlight } from '../../core/ui';
import {
  monthExportFileName,
  monthExportRange,
  quickExportRange,
  rangeExportFileName,
  type DateRange,
  type QuickRange,
} from './exportDates';
import { SalesCsvExport } from './SalesCsvExport';

export type PeriodKey = '7days' | 'month' | 'year';

/** The open venue: its analytics, the console's fields and every action of the detail view. */
export function useVenueDetail(reloadExplorer: () => Promise<void>) {
  const [selected, setSelected] = useState<Restaurant | null>(null);
  const [analytics, setAnalytics] = useState<ExplorerAnalytics | null>(null);
  const [open, setOpen] = useState(false);
  const [period, setPeriod] = useState<PeriodKey>('year');
  const [nameField, setNameField] = useState('');
  const [emailField, setEmailField] = useState('');
  const [newPassword, setNewPassword] = useState('');
  const [range, setRange] = useState<DateRange>(() => quickExportRange('today', new Date()));

  const [openVenue] = useSingleFlight(async (restaurant: Restaurant) => {
    setSelected(restaurant);
    setNameField(restaurant.name ?? '');
    setEmailField(restaurant.users?.[0]?.email ?? '');
    // A password typed for one venue must never reach another venue's administrator.
    setNewPassword('');
    try {
      const { data } = await restaurantApi.getExplorerAnalytics(restaurant.id);
      setAnalytics(data);
      setOpen(true);
    } catch (error) {
      console.error('Failed to fetch venue intelligence', error);
      alert('Failed to fetch venue intelligence');
    }
  });

  const close = () => {
    setOpen(false);
    setNewPassword('');
  };

  // A purge succeeded even when the refreshed figures cannot be fetched; that is only logged.
  const reloadAnalytics = async (id: string) => {
    try {
      const { data } = await restaurantApi.getExplorerAnalytics(id);
      setAnalytics(data);
    } catch (error) {
      console.error('Failed to refresh venue intelligence', error);
    }
  };

  const saveDetails = async () => {
    if (!selected) return;
    if (!nameField.trim()) return alert('Restaurant name cannot be empty.');
    if (!emailField.trim()) return alert('Admin email cannot be empty.');
    try {
      await restaurantApi.updateSettings(selected.id, { name: nameField, email: emailField });
    } catch (error) {
      console.error('Failed to update restaurant details', error);
      return alert('Failed to update restaurant details.');
    }
    alert('Restaurant details updated successfully.');
    await reloadExplorer();
    setSelected((current) => {
      if (!current || current.id !== selected.id) return current;
      const users = current.users?.length
        ? [{ ...current.users[0], email: emailField }, ...current.users.slice(1)]
        : current.users;
      return { ...current, name: nameField, users };
    });
  };

  const changePassword = async () => {
    const admin = selected?.users?.[0];
    if (!admin) return alert('No admin user found for this restaurant.');
    if (!newPassword.trim()) return alert('Password cannot be empty.');
    try {
      await userApi.updatePassword(admin.id, { password: newPassword });
    } catch (error) {
      console.error('Failed to update admin password', error);
      return alert('Failed to update admin password.');
    }
    alert('Admin password updated successfully.');
    setNewPassword('');
  };

  const purge = async (month: string | undefined, question: string, done: string, failed: string) => {
    if (!selected || !confirm(question)) return;
    try {
      await restaurantApi.deleteMonthlyData(selected.id, month);
    } catch (error) {
      console.error('Failed to purge order data', error);
      return alert(failed);
    }
    await reloadAnalytics(selected.id);
    alert(done);
  };

  const purgeCurrentMonth = () =>
    purge(
      undefined,
      'Are you absolutely sure? This will delete all order and transaction data for this restaurant for the current month.',
      'Monthly data purged successfully.',
      'Failed to purge monthly data.',
    );

  const purgeMonth = (monthName: string) =>
    purge(
      monthName,
      `Are you absolutely sure? This will delete all order and transaction data for ${monthName} permanently.`,
      `${monthName} order data purged successfully.`,
      `Failed to purge order data for ${monthName}.`,
    );

  const [exportRange, exporting] = useSingleFlight(async () => {
    if (!selected) return;
    await SalesCsvExport({
      restaurantId: selected.id,
      range,
      fileName: rangeExportFileName(selected.name ?? '', range),
      emptyMessage: 'No orders found for the selected period.',
    });
  });

  const [exportMonth] = useSingleFlight(async (monthName: string) => {
    const year = new Date().getFullYear();
    const monthRange = monthExportRange(monthName, year);
    if (!selected || !monthRange) return;
    await SalesCsvExport({
      restaurantId: selected.id,
      range: monthRange,
      fileName: monthExportFileName(selected.name ?? '', monthName, year),
      emptyMessage: `No orders found for ${monthName} ${year}.`,
    });
  });

  const quickRange = (which: QuickRange) => setRange(quickExportRange(which, new Date()));

  return {
    selected,
    analytics,
    open,
    period,
    setPeriod,
    nameField,
    setNameField,
    emailField,
    setEmailField,
    newPassword,
    setNewPassword,
    range,
    setRange,
    exporting,
    openVenue,
    close,
    saveDetails,
    changePassword,
    purgeCurrentMonth,
    purgeMonth,
    exportRange,
    exportMonth,
    quickRange,
  };
}

export type VenueDetail = ReturnType<typeof useVenueDetail>;
