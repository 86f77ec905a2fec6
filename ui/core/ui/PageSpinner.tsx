import { Spinner } from './Spinner';

/** The page-level loading indicator of the analytics and settings screens. */
export function PageSpinner() {
  return (
    <div className="flex h-64 items-center justify-center text-primary">
      <Spinner className="h-10 w-10 border-4" />
    </div>
  );
}
