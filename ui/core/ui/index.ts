// Shared presentational pieces for every screen.
export { Badge, type BadgeTone } from './Badge';
export { Button, type ButtonProps, type ButtonVariant } from './Button';
export { Card } from './Card';
export { Modal, type ModalProps } from './Modal';
export { Spinner } from './Spinner';
export { useSingleFlight } from './useSingleFlight';
