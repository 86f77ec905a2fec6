/*
 * Shows the system's save and folder dialogs and answers the chosen path as UTF-8. Both public
 * methods take the same route: start COM for the thread, create the dialog, set it up, then let
 * show_and_take_path run it and read the result. Cancelling and failing both give an empty answer,
 * so a caller cannot tell them apart.
 */
#include "host/platform/windows/win32_file_dialogs.h"

#include <shobjidl.h>

#include "host/platform/windows/win32_text.h"

namespace zk {
namespace {

template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** put() { return &p; }
  T* operator->() const { return p; }
};

// COM for this thread while a dialog is shown; the apartment the dialogs need.
class ComScope {
 public:
  ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    // Only a successful start is balanced. S_FALSE, meaning COM was already running on this
    // thread, counts as success and needs its own CoUninitialize.
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }

 private:
  HRESULT result_;
};

// The chosen item's file-system path, or nothing when the dialog was cancelled or failed.
std::optional<std::string> show_and_take_path(IFileDialog* dialog, HWND owner) {
  if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled: HRESULT_FROM_WIN32(ERROR_CANCELLED)
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(item.put()))) return std::nullopt;
  wchar_t* path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
  // The shell allocated the path, so it is copied before the buffer goes back through
  // CoTaskMemFree.
  std::string text = win32::utf8(path);
  ::CoTaskMemFree(path);
  return text;
}

}  // namespace

std::optional<std::string> Win32FileDialogs::choose_csv_save_path(const std::string& suggested_name) {
  // Declared before the dialog so that it is destroyed after it: the dialog must be released while
  // COM is still running.
  const ComScope com;
  ComPtr<IFileSaveDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.put())))) {
    return std::nullopt;
  }
  dialog->SetTitle(L"Save CSV Export");
  const COMDLG_FILTERSPEC types[] = {{L"CSV File", L"*.csv"}};
  dialog->SetFileTypes(1, types);
  dialog->SetDefaultExtension(L"csv");
  dialog->SetFileName(win32::wide(suggested_name).c_str());
  return show_and_take_path(dialog.p, owner_);
}

std::optional<std::string> Win32FileDialogs::choose_order_log_folder() {
  const ComScope com;
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.put())))) {
    return std::nullopt;
  }
  dialog->SetTitle(L"Select Local Orders Storage Folder");
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the dialog's default options rather than replacing them. Forcing the file system
  // keeps out virtual folders, which have no path for SIGDN_FILESYSPATH to return.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
  return show_and_take_path(dialog.p, owner_);
}

}  // namespace zk
