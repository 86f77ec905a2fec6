// The save and folder dialogs of Windows: IFileSaveDialog and IFileOpenDialog (picking folders).
#pragma once

#include <windows.h>

#include "host/files/file_dialogs.h"

namespace zk {

class Win32FileDialogs : public FileDialogs {
 public:
  // `owner`: the window the dialogs belong to, or null.
  explicit Win32FileDialogs(HWND owner = nullptr) : owner_(owner) {}
  void set_owner(HWND owner) { owner_ = owner; }

  // Paths are answered as UTF-8.
  std::optional<std::string> choose_csv_save_path(const std::string& suggested_name) override;
  std::optional<std::string> choose_order_log_folder() override;

 private:
  HWND owner_;
};

}  // namespace zk
