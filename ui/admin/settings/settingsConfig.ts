// Settings of this deployment that the interface shows. The staff mail domain must equal the cloud
// service's (--staff-mail-domain), since the service derives staff logins with it.

export const STAFF_MAIL_DOMAIN: string = import.meta.env.VITE_STAFF_MAIL_DOMAIN || 'staff.zaykora.local';

export const SUPPORT_EMAIL: string = import.meta.env.VITE_SUPPORT_EMAIL || 'support@zaykora.example';
