import { useState, type FormEvent } from 'react';
import type { Category, MenuItemFields } from '../../core/types';
import { Button, Modal, useSingleFlight } from '../../core/ui';
import { EmojiChooser } from './EmojiChooser';

export const EMPTY_ITEM_FORM: MenuItemFields = { name: '', price: 0, categoryId: '', image: '🍕', isAvailable: true };

/** Why the item cannot be saved, naming the field and its rule; null when it can. */
export function itemFormProblem(form: MenuItemFields): string | null {
  if (!form.name.trim()) return 'Item name must not be empty';
  const price = Number(form.price);
  if (!Number.isFinite(price) || price <= 0) return 'Price must be a positive amount';
  if (!form.categoryId) return 'Category must be chosen';
  return null;
}

interface ItemFormDialogProps {
  open: boolean;
  editing: boolean;
  form: MenuItemFields;
  categories: Category[];
  onChange: (form: MenuItemFields) => void;
  onClose: () => void;
  onSubmit: () => Promise<void>;
}

const inputClass = 'rounded-xl border border-line bg-page px-3 py-2.5 font-normal outline-none focus:border-primary';

export function ItemFormDialog({ open, editing, form, categories, onChange, onClose, onSubmit }: ItemFormDialogProps) {
  const [save, busy] = useSingleFlight(onSubmit);
  const [problem, setProblem] = useState<string | null>(null);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = itemFormProblem(form);
    setProblem(found);
    if (!found) void save();
  };
  return (
    <Modal open={open} onClose={onClose} title={editing ? 'Edit Item' : 'Add Item'} width="max-w-md">
      <form onSubmit={submit} className="flex flex-col gap-4">
        <label className="flex flex-col gap-1 text-sm font-semibold text-accent">
          Item Name
          <input
            required
            type="text"
            value={form.name}
            onChange={(event) => onChange({ ...form, name: event.target.value })}
            className={inputClass}
          />
        </label>
        <label className="flex flex-col gap-1 text-sm font-semibold text-accent">
          Price
          <input
            required
            type="number"
            step="0.01"
            min="0.01"
            value={form.price}
            onChange={(event) => onChange({ ...form, price: parseFloat(event.target.value) || 0 })}
            className={inputClass}
          />
        </label>
        <label className="flex flex-col gap-1 text-sm font-semibold text-accent">
          Category
          <select
            required
            value={form.categoryId}
            onChange={(event) => onChange({ ...form, categoryId: event.target.value })}
            className={inputClass}
          >
            <option value="">Select Category</option>
            {categories.map((category) => (
              <option key={category.id} value={category.id}>
                {category.name}
              </option>
            ))}
          </select>
        </label>
        <div className="flex flex-col gap-1 text-sm font-semibold text-accent">
          Picture
          <EmojiChooser value={form.image} onChoose={(image) => onChange({ ...form, image })} />
          <input type="hidden" name="image" value={form.image || '🍽️'} />
        </div>
        {problem && (
          <p role="alert" className="text-sm font-semibold text-red-600">
            {problem}
          </p>
        )}
        <Button type="submit" busy={busy}>
          {editing ? 'Update Item' : 'Create Item'}
        </Button>
      </form>
    </Modal>
  );
}
