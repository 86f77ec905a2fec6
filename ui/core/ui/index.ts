// Shared presentational pieces for every screen.
export { Badge, type BadgeTone } from './Badge';
export { Button, type ButtonProps, type ButtonVariant } from './Button';
export { Card } from './Card';
export { DialogField } from './DialogField';
export { EmptyTableGrid } from './EmptyTableGrid';
export { Modal, type ModalProps } from './Modal';
export { PageSpinner } from './PageSpinner';
export { SearchBox } from './SearchBox';
export { Spinner } from './Spinner';
export { useSingleFlight } from './useSingleFlight';
export { NoticeHost } from './NoticeHost';
export { notify, notifyOnce, resetOnceNotices, useNotices, type Notice } from './notices';
