import { Spinner as Ring } from '../../core/ui';

/** The page-level loading indicator of the analytics and settings screens. */
export function Spinner() {
  return (
    <div className="flex h-64 items-center justify-center text-primary">
      <Ring className="h-10 w-10 border-4" />
    </div>
  );
}
