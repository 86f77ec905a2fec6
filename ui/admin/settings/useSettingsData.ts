import { useCallback, useEffect, useState } from 'react';
import { restaurantApi, userApi } from '../../core/api';
import type { User } from '../../core/types';
import { EMPTY_PROFILE, profileFromRestaurant, type ProfileForm } from './restaurantProfile';

/**
 * The restaurant profile and staff list of the signed-in user's restaurant, loaded on entry and when the
 * user changes. Failures are logged; loading ends in every case.
 */
export function useSettingsData(user: User | null) {
  const [loading, setLoading] = useState(true);
  const [profile, setProfile] = useState<ProfileForm>(EMPTY_PROFILE);
  // The restaurant's short code: the part of its staff logins that names it (absent from older services).
  const [shortCode, setShortCode] = useState('');
  const [staff, setStaff] = useState<User[]>([]);
  const restaurantId = user?.restaurantId ?? null;
  const role = user?.role;

  const loadStaff = useCallback(async () => {
    if (!restaurantId) return;
    try {
      const { data } = await userApi.findAll(restaurantId);
      setStaff(Array.isArray(data) ? data : []);
    } catch (error) {
      console.error('Failed to fetch staff', error);
    }
  }, [restaurantId]);

  useEffect(() => {
    let current = true;
    const load = async () => {
      if (!restaurantId) {
        setLoading(false);
        return;
      }
      try {
        const { data } = await restaurantApi.getById(restaurantId);
        if (current) {
          setProfile(profileFromRestaurant(data));
          setShortCode(data.shortCode ?? '');
        }
      } catch (error) {
        console.error('Failed to fetch settings', error);
      } finally {
        if (current) setLoading(false);
      }
      if (current && (role === 'ADMIN' || role === 'SUPER_ADMIN')) await loadStaff();
    };
    setLoading(true);
    load();
    return () => {
      current = false;
    };
  }, [user?.id, restaurantId, role, loadStaff]);

  return { loading, profile, setProfile, shortCode, staff, loadStaff };
}
