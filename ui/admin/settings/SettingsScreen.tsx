import { useState } from 'react';
import { restaurantApi, userApi } from '../../core/api';
import { usePOSStore } from '../../core/store';
import type { User } from '../../core/types';
import { PageSpinner, useSingleFlight } from '../../core/ui';
import { PrinterSection } from './PrinterSection';
import { profileSaveBody, upiIdProblem, type ProfileForm } from './restaurantProfile';
import { RestaurantSection } from './RestaurantSection';
import { SecuritySection } from './SecuritySection';
import { initialSection, visibleSections, type SectionKey } from './sections';
import { EMPTY_STAFF_FORM, StaffSection, type StaffForm } from './StaffSection';
import { TerminalSection } from './TerminalSection';
import { useSettingsData } from './useSettingsData';
import { errorMessage } from '../../core/errors';

/** Account, restaurant and terminal settings, one section per tab, the tabs depending on the role. */
export function SettingsScreen() {
  const user = usePOSStore((state) => state.user);
  const role = user?.role;
  const tabs = visibleSections(role);
  const [section, setSection] = useState<SectionKey>(() => initialSection(role));
  const { loading, profile, setProfile, shortCode, staff, loadStaff } = useSettingsData(user);

  const [upiError, setUpiError] = useState<string | null>(null);
  const [staffForm, setStaffForm] = useState<StaffForm>(EMPTY_STAFF_FORM);
  const [staffSearch, setStaffSearch] = useState('');
  const [deletingId, setDeletingId] = useState<string | null>(null);

  const chooseTab = (key: SectionKey) => {
    setSection(key);
    setStaffSearch('');
  };

  const changeProfile = (next: ProfileForm) => {
    if (next.upiId !== profile.upiId) setUpiError(null);
    setProfile(next);
  };

  const [saveProfile, savingProfile] = useSingleFlight(async () => {
    const problem = upiIdProblem(profile.upiId);
    setUpiError(problem);
    if (problem) return;
    try {
      await restaurantApi.updateSettings(user?.restaurantId ?? '', profileSaveBody(profile));
      alert('Restaurant settings updated successfully!');
    } catch (error) {
      alert(errorMessage(error, 'Failed to update settings'));
    }
  });

  const [createStaff, creatingStaff] = useSingleFlight(async () => {
    try {
      await userApi.create({
        name: staffForm.name,
        email: staffForm.email,
        password: staffForm.password,
        restaurantId: user?.restaurantId ?? '',
        role: 'STAFF',
      });
      setStaffForm(EMPTY_STAFF_FORM);
      await loadStaff();
      alert('Staff account created successfully!');
    } catch (error) {
      alert(errorMessage(error, 'Failed to create staff account'));
    }
  });

  // The row being deleted shows it; the hook keeps a second deletion from starting meanwhile.
  const [deleteStaff] = useSingleFlight(async (member: User) => {
    if (!confirm('Are you sure you want to delete this staff account?')) return;
    setDeletingId(member.id);
    try {
      await userApi.remove(member.id);
      await loadStaff();
    } catch {
      alert('Failed to delete staff');
    } finally {
      setDeletingId(null);
    }
  });

  if (loading) return <PageSpinner />;

  const shown = tabs.some((tab) => tab.key === section) ? section : null;
  return (
    <div className="space-y-6">
      <div>
        <h1 className="text-3xl font-bold text-accent">Control Center</h1>
        <p className="text-secondary">Configure your account and platform experience</p>
      </div>

      <div className="flex flex-wrap gap-2" role="tablist">
        {tabs.map((tab) => (
          <button
            key={tab.key}
            type="button"
            role="tab"
            aria-selected={tab.key === shown}
            onClick={() => chooseTab(tab.key)}
            className={`rounded-xl px-4 py-2 text-sm font-bold ${
              tab.key === shown ? 'bg-primary text-white shadow-sm' : 'bg-white text-secondary hover:bg-primary-light'
            }`}
          >
            {tab.text}
          </button>
        ))}
      </div>

      {shown === 'restaurant' && (
        <RestaurantSection
          profile={profile}
          onChange={changeProfile}
          saving={savingProfile}
          onSave={saveProfile}
          upiError={upiError}
        />
      )}
      {shown === 'staff' && (
        <StaffSection
          staff={staff}
          form={staffForm}
          onFormChange={setStaffForm}
          creating={creatingStaff}
          onCreate={createStaff}
          search={staffSearch}
          onSearchChange={setStaffSearch}
          deletingId={deletingId}
          onDelete={deleteStaff}
          loginCode={shortCode || profile.name}
          currentUserId={user?.id}
        />
      )}
      {shown === 'security' && <SecuritySection userId={user?.id} />}
      {shown === 'terminal' && <TerminalSection />}
      {shown === 'printer' && <PrinterSection />}
    </div>
  );
}
