import { useMemo, useState } from 'react';
import { FolderPlus, Plus, Trash2, Upload, X } from 'lucide-react';
import { menuApi } from '../../core/api';
import { isOffline } from '../../core/isOnline';
import { saveOfflineChange } from '../../core/offline';
import { usePOSStore } from '../../core/store';
import type { Category, MenuItem, MenuItemFields } from '../../core/types';
import { Button, SearchBox, useSingleFlight } from '../../core/ui';
import { CategoryFormDialog } from './CategoryFormDialog';
import { MenuCsvImportDialog } from './csv/MenuCsvImportDialog';
import { EMPTY_ITEM_FORM, ItemFormDialog } from './ItemFormDialog';
import { MenuItemsTable } from './MenuItemsTable';
import { MENU_TEXT } from './menuMessages';
import { createCategoryOffline, deleteCategoryOffline, deleteItemOffline, saveItemOffline } from './menuOffline';
import { ALL_CATEGORIES, allTicked, searchItems, toggleId } from './menuView';
import { useMenuData } from './useMenuData';

/** The catalogue: items by category, item and category forms, deletion, and the CSV import. */
export function MenuManagementScreen() {
  const user = usePOSStore((state) => state.user);
  const restaurantId = user?.restaurantId ?? '';
  const [selectedCategory, setSelectedCategory] = useState<string>(ALL_CATEGORIES);
  const [searchText, setSearchText] = useState('');
  const { categories, items, loading, reload } = useMenuData(restaurantId, selectedCategory, user?.id);

  const [itemForm, setItemForm] = useState<MenuItemFields>(EMPTY_ITEM_FORM);
  const [editingItem, setEditingItem] = useState<MenuItem | null>(null);
  const [categoryName, setCategoryName] = useState('');
  const [selection, setSelection] = useState<string[]>([]);
  const [dialog, show] = useState<'none' | 'item' | 'category' | 'import'>('none');

  const visible = useMemo(() => searchItems(items, searchText), [items, searchText]);

  /** Runs one deletion at a time; presses while one runs do nothing. */
  const [once] = useSingleFlight((operation: () => Promise<void>) => operation());

  const closeItemForm = () => {
    show('none');
    setEditingItem(null);
    setItemForm(EMPTY_ITEM_FORM);
  };

  const openCreate = () => {
    setEditingItem(null);
    setItemForm(EMPTY_ITEM_FORM);
    show('item');
  };

  const openEdit = (item: MenuItem) => {
    setEditingItem(item);
    setItemForm({
      name: item.name,
      price: Number(item.price) || 0,
      categoryId: item.categoryId ?? item.category?.id ?? '',
      // Kept as stored: a blank picture leaves the service's own, an unknown availability is not sent.
      image: item.image ?? '',
      isAvailable: item.isAvailable,
    });
    show('item');
  };

  const saveItem = async () => {
    try {
      if (isOffline()) {
        if (!(await saveOfflineChange(() => saveItemOffline(itemForm, editingItem?.id ?? null, restaurantId)))) return;
      } else if (editingItem) {
        await menuApi.updateItem(editingItem.id, itemForm);
      } else {
        await menuApi.createItem({ ...itemForm, isAvailable: itemForm.isAvailable ?? true, restaurantId });
      }
      closeItemForm();
      await reload();
    } catch (error) {
      console.error('Failed to save item:', error);
      window.alert(MENU_TEXT.saveFailed);
    }
  };

  const saveCategory = async () => {
    try {
      if (isOffline()) {
        if (!(await saveOfflineChange(() => createCategoryOffline(categoryName, restaurantId)))) return;
      } else await menuApi.createCategory({ name: categoryName, restaurantId });
      show('none');
      setCategoryName('');
      await reload();
    } catch (error) {
      console.error('Failed to create category:', error);
      window.alert(MENU_TEXT.categoryFailed);
    }
  };

  const deleteItem = (item: MenuItem) =>
    once(async () => {
      if (!window.confirm(MENU_TEXT.confirmDeleteItem)) return;
      try {
        if (isOffline()) await saveOfflineChange(() => deleteItemOffline(item.id, restaurantId));
        else await menuApi.deleteItem(item.id);
        await reload();
      } catch (error) {
        console.error('Failed to delete item:', error);
        window.alert(MENU_TEXT.deleteFailed);
      }
    });

  const deleteCategory = (category: Category) =>
    once(async () => {
      if (!window.confirm(MENU_TEXT.confirmDeleteCategory)) return;
      try {
        if (isOffline()) {
          if (!(await saveOfflineChange(() => deleteCategoryOffline(category.id, restaurantId)))) return;
        } else await menuApi.deleteCategory(category.id);
        if (selectedCategory === category.id) setSelectedCategory(ALL_CATEGORIES);
        else await reload();
      } catch (error) {
        console.error('Failed to delete category:', error);
        window.alert(MENU_TEXT.deleteCategoryFailed);
      }
    });

  const deleteSelection = () =>
    once(async () => {
      if (selection.length === 0) return;
      if (!window.confirm(MENU_TEXT.confirmBulkDelete(selection.length))) return;
      if (isOffline()) {
        window.alert(MENU_TEXT.bulkDeleteOffline);
        return;
      }
      try {
        await menuApi.bulkDelete({ ids: selection });
        setSelection([]);
        await reload();
      } catch (error) {
        console.error('Failed to delete selected items:', error);
        window.alert(MENU_TEXT.bulkDeleteFailed);
      }
    });

  const chip = (active: boolean) =>
    `rounded-xl px-4 py-2 text-sm font-semibold transition ${
      active ? 'bg-accent text-white' : 'bg-page text-secondary hover:text-accent'
    }`;

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-col gap-4 lg:flex-row lg:items-end lg:justify-between">
        <div>
          <h1 className="text-3xl font-bold text-accent">Menu Management</h1>
          <p className="text-secondary">Manage your food items and categories</p>
        </div>
        <div className="flex flex-wrap gap-2">
          {selection.length > 0 && (
            <Button variant="danger" icon={<Trash2 className="h-4 w-4" />} onClick={deleteSelection}>
              Delete Selected ({selection.length})
            </Button>
          )}
          <Button variant="outline" icon={<Upload className="h-4 w-4" />} onClick={() => show('import')}>
            Import CSV
          </Button>
          <Button variant="outline" icon={<FolderPlus className="h-4 w-4" />} onClick={() => show('category')}>
            Add Category
          </Button>
          <Button icon={<Plus className="h-4 w-4" />} onClick={openCreate}>
            Add Item
          </Button>
        </div>
      </div>

      <div className="flex flex-col gap-3 rounded-3xl border border-line bg-surface p-3 shadow-sm md:flex-row md:items-center">
        <SearchBox className="md:w-64" value={searchText} onChange={setSearchText} placeholder="Search items..." />
        <div className="flex flex-wrap gap-2">
          <button type="button" onClick={() => setSelectedCategory(ALL_CATEGORIES)} className={chip(selectedCategory === ALL_CATEGORIES)}>
            All Items
          </button>
          {categories.map((category) => (
            <span key={category.id} className="group relative" data-testid="category-chip">
              <button
                type="button"
                onClick={() => setSelectedCategory(category.id)}
                className={chip(selectedCategory === category.id)}
              >
                {category.name}
              </button>
              <button
                type="button"
                aria-label={`Delete category ${category.name}`}
                onClick={() => void deleteCategory(category)}
                className="absolute -right-1.5 -top-1.5 hidden h-5 w-5 items-center justify-center rounded-full bg-primary text-white group-hover:flex"
              >
                <X className="h-3 w-3" />
              </button>
            </span>
          ))}
        </div>
      </div>

      <MenuItemsTable
        rows={visible}
        loading={loading}
        selection={selection}
        headerTicked={allTicked(visible, selection)}
        onToggleAll={(ticked) => setSelection(ticked ? visible.map((item) => item.id) : [])}
        onToggle={(id) => setSelection((current) => toggleId(current, id))}
        onEdit={openEdit}
        onDelete={(item) => void deleteItem(item)}
      />

      <ItemFormDialog
        open={dialog === 'item'}
        editing={editingItem !== null}
        form={itemForm}
        categories={categories}
        onChange={setItemForm}
        onClose={closeItemForm}
        onSubmit={saveItem}
      />
      <CategoryFormDialog
        open={dialog === 'category'}
        name={categoryName}
        onChange={setCategoryName}
        onClose={() => show('none')}
        onSubmit={saveCategory}
      />
      <MenuCsvImportDialog
        open={dialog === 'import'}
        restaurantId={restaurantId}
        onClose={() => show('none')}
        onImported={reload}
      />
    </div>
  );
}
