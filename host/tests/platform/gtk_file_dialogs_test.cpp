// The real GTK save and folder dialogs on a private Xvfb display, answered the way a user would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtk/gtk.h>

#include "host/files/csv_export.h"
#include "host/platform/gtk_file_dialogs.h"
#include "host/tests/test_files.h"

extern char** environ;

namespace zk {
namespace {

namespace fs = std::filesystem;

using test::read_file;

// One Xvfb for the whole process: GTK keeps its display connection until the process ends.
class PrivateDisplay {
 public:
  static PrivateDisplay& instance() {
    static PrivateDisplay display;
    return display;
  }
  bool ready() const { return ready_; }
  const std::string& problem() const { return problem_; }
  const fs::path& home() const { return home_; }

 private:
  PrivateDisplay() {
    const char* xvfb = "/usr/bin/Xvfb";
    if (::access(xvfb, X_OK) != 0) {
      problem_ = "Xvfb is not installed";
      return;
    }
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    const std::string fd_text = std::to_string(pipe_fds[1]);
    char* argv[] = {const_cast<char*>(xvfb), const_cast<char*>("-displayfd"), const_cast<char*>(fd_text.c_str()),
                    const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("1024x768x24"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                    // ends by itself when GTK's connection closes at process exit
                    const_cast<char*>("-terminate"), nullptr};
    // Xvfb reports each display number it finds taken on its error output: keep that quiet.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, xvfb, &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
      problem_ = "could not start Xvfb";
      return;
    }
    ::close(pipe_fds[1]);
    std::string number;
    char c;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(pipe_fds[0]);
    if (number.empty()) {
      problem_ = "Xvfb gave no display number";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "zk_gtk_XXXXXX").string();
    home_ = mkdtemp(pattern.data());
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("GTK_USE_PORTAL", "0", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GIO_USE_VFS", "local", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // No session bus: otherwise GLib autolaunches a dbus-daemon bound to the display, which
    // outlives the test and keeps Xvfb running.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home_ / "no-session-bus").string()).c_str(), 1);
    // Recently-used lists and settings go to a private folder, not the user's.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      ::setenv(variable, home_.c_str(), 1);
    }
    ready_ = gtk_init_check(nullptr, nullptr);
    if (!ready_) {
      problem_ = "GTK could not open the Xvfb display";
      ::kill(pid_, SIGTERM);  // no client ever connected, so it would not end by itself
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ~PrivateDisplay() {
    std::error_code ignored;
    if (!home_.empty()) fs::remove_all(home_, ignored);
  }

  pid_t pid_ = -1;
  bool ready_ = false;
  std::string problem_;
  fs::path home_;
};

// What the test saw on the dialog before answering it.
struct SeenDialog {
  std::string title;
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  std::vector<std::string> filters;
  std::string current_name;
};

// Acts as the user: waits for the file chooser to appear, notes what it shows, lets `act` set it
// up, then answers with `response` once `ready_to_answer` holds.
class UserAtTheDialog {
 public:
  using Step = std::function<bool(GtkFileChooser*)>;  // true when done

  UserAtTheDialog(Step act, GtkResponseType response) : act_(std::move(act)), response_(response) {
    timer_ = g_timeout_add(50, &UserAtTheDialog::tick, this);
  }
  ~UserAtTheDialog() {
    if (timer_ != 0) g_source_remove(timer_);
  }
  const SeenDialog& seen() const { return seen_; }

 private:
  static gboolean tick(gpointer self_pointer) {
    auto* self = static_cast<UserAtTheDialog*>(self_pointer);
    if (++self->ticks_ > 400) {  // 20 s
      ADD_FAILURE() << "no file chooser dialog appeared";
      std::_Exit(1);
    }
    GtkWidget* dialog = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node; node = node->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data))) {
        dialog = GTK_WIDGET(node->data);
      }
    }
    g_list_free(windows);
    if (dialog == nullptr) {
      if (!self->answered_) return G_SOURCE_CONTINUE;
      self->timer_ = 0;  // the dialog has closed
      return G_SOURCE_REMOVE;
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (self->seen_.title.empty()) {
      self->seen_.title = gtk_window_get_title(GTK_WINDOW(dialog));
      self->seen_.action = gtk_file_chooser_get_action(chooser);
      GSList* filters = gtk_file_chooser_list_filters(chooser);
      for (GSList* f = filters; f; f = f->next)
        self->seen_.filters.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
      g_slist_free(filters);
      if (self->seen_.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        self->seen_.current_name = name ? name : "";
        g_free(name);
      }
    }
    if (!self->prepared_) {
      self->prepared_ = !self->act_ || self->act_(chooser);
      return G_SOURCE_CONTINUE;
    }
    // The chooser may check the choice asynchronously and ignore an early answer: answer again
    // on each tick until it closes.
    self->answered_ = true;
    gtk_dialog_response(GTK_DIALOG(dialog), self->response_);
    return G_SOURCE_CONTINUE;
  }

  Step act_;
  GtkResponseType response_;
  SeenDialog seen_;
  guint timer_ = 0;
  int ticks_ = 0;
  bool prepared_ = false;
  bool answered_ = false;
};

class GtkDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateDisplay::instance().ready()) GTEST_SKIP() << PrivateDisplay::instance().problem();
    std::string pattern = (fs::temp_directory_path() / "zk_dlg_XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  GtkFileDialogs dialogs_;
  fs::path dir_;
};

TEST_F(GtkDialogsTest, SaveDialogWritesTheChosenFile) {
  const fs::path target = dir_ / "orders_march.csv";
  UserAtTheDialog user(
      [&](GtkFileChooser* chooser) {
        gtk_file_chooser_set_current_folder(chooser, dir_.c_str());
        gtk_file_chooser_set_current_name(chooser, "orders_march.csv");
        return true;
      },
      GTK_RESPONSE_ACCEPT);
  const CommandResult outcome = save_csv_file(dialogs_,
                                              "Bill,Total\n1,\xE2\x82\xB9"
                                              "336.00\n",
                                              "orders_2025-03-14.csv");
  EXPECT_EQ(user.seen().title, "Save CSV Export");
  EXPECT_EQ(user.seen().action, GTK_FILE_CHOOSER_ACTION_SAVE);
  EXPECT_EQ(user.seen().filters, std::vector<std::string>{"CSV File"});
  EXPECT_EQ(user.seen().current_name, "orders_2025-03-14.csv");
  EXPECT_EQ(outcome.value(), true);
  EXPECT_EQ(read_file(target),
            "Bill,Total\n1,\xE2\x82\xB9"
            "336.00\n");
}

TEST_F(GtkDialogsTest, CancellingTheSaveDialogWritesNothing) {
  UserAtTheDialog user(nullptr, GTK_RESPONSE_CANCEL);
  EXPECT_EQ(save_csv_file(dialogs_, "a,b\n", "export.csv").value(), false);
  EXPECT_EQ(user.seen().title, "Save CSV Export");
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(GtkDialogsTest, FolderPickerAnswersTheFolderOrNull) {
  const fs::path chosen = dir_ / "Local Orders";
  fs::create_directory(chosen);
  UserAtTheDialog user(
      [&](GtkFileChooser* chooser) {
        gchar* current = gtk_file_chooser_get_filename(chooser);
        const bool there = current != nullptr && chosen == current;
        g_free(current);
        if (!there) gtk_file_chooser_set_filename(chooser, chosen.c_str());
        return there;
      },
      GTK_RESPONSE_ACCEPT);
  const CommandResult outcome = select_directory(dialogs_);
  EXPECT_EQ(user.seen().title, "Select Local Orders Storage Folder");
  EXPECT_EQ(user.seen().action, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  EXPECT_EQ(outcome.value(), chosen.string());

  UserAtTheDialog canceller(nullptr, GTK_RESPONSE_CANCEL);
  EXPECT_TRUE(select_directory(dialogs_).value().is_null());
}

}  // namespace
}  // namespace zk
