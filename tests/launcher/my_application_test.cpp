#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "my_application.h"
#include "platform/embed/engine_embed.h"

namespace {

struct Seen {
  bool activated = false;
  std::vector<std::string> arguments;
  bool argumentsNull = true;
  std::string title;
  bool hasTitlebar = false;
  int width = 0, height = 0;
  std::vector<std::string> plugins;
  bool viewHasFocus = false;
};

gboolean inspectAndClose(gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  GApplication* app = g_application_get_default();
  GList* windows = gtk_application_get_windows(GTK_APPLICATION(app));
  if (!windows) return G_SOURCE_CONTINUE;
  GtkWindow* window = GTK_WINDOW(windows->data);
  seen->activated = true;
  const gchar* title = gtk_window_get_title(window);
  seen->title = title ? title : "";
  seen->hasTitlebar = gtk_window_get_titlebar(window) != nullptr;
  gtk_window_get_size(window, &seen->width, &seen->height);
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  if (child && ENGINE_IS_VIEW(child)) {
    EngineView* view = ENGINE_VIEW(child);
    gchar** args = engine_project_get_entrypoint_arguments(engine_view_get_project(view));
    seen->argumentsNull = args == nullptr;
    for (gchar** a = args; a && *a; ++a) seen->arguments.emplace_back(*a);
    for (auto p = engine_plugin_registry_get_requested_plugins(engine_view_get_plugin_registry(view)); *p; ++p)
      seen->plugins.emplace_back(*p);
    seen->viewHasFocus = gtk_widget_has_focus(child) || gtk_window_get_focus(window) == child;
  }
  // Closing the window as the user would ends the run.
  gtk_window_close(window);
  return G_SOURCE_REMOVE;
}

int runWith(std::vector<const char*> argv, Seen& seen) {
  MyApplication* app = my_application_new();
  g_timeout_add(300, inspectAndClose, &seen);
  std::vector<char*> args;
  for (auto* a : argv) args.push_back(const_cast<char*>(a));
  args.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(app), int(argv.size()), args.data());
  g_object_unref(app);
  return status;
}

}  // namespace

TEST(HeaderBarRule, DecisionTable) {
  struct Case { gboolean x11; const char* wm; gboolean headerBar; };
  for (Case c : {Case{FALSE, nullptr, TRUE},          // Wayland and any other non-X11 screen
                 Case{FALSE, "Mutter", TRUE},
                 Case{TRUE, "GNOME Shell", TRUE},
                 Case{TRUE, "i3", FALSE},
                 Case{TRUE, "gnome shell", FALSE},   // exact comparison
                 Case{TRUE, nullptr, FALSE}}) {       // unreadable name counts as different
    SCOPED_TRACE(c.wm ? c.wm : "(null)");
    EXPECT_EQ(my_application_use_header_bar(c.x11, c.wm), c.headerBar);
  }
}

// The window is drawn in software: the program's run maps no GL library
// (GDK would load one, a software GL where there is no GPU, on opening the
// display); a GDK_GL the user set is left as it is.
TEST(Launcher, TheWindowDrawsWithoutLoadingGl) {
  g_setenv("GDK_GL", "always", TRUE);
  g_object_unref(my_application_new());
  EXPECT_STREQ(g_getenv("GDK_GL"), "always");
  g_unsetenv("GDK_GL");
  Seen seen;
  EXPECT_EQ(runWith({"vorthune"}, seen), 0);
  EXPECT_TRUE(seen.activated);
  EXPECT_STREQ(g_getenv("GDK_GL"), "disable");
  gchar* maps = nullptr;
  ASSERT_TRUE(g_file_get_contents("/proc/self/maps", &maps, nullptr, nullptr));
  const std::string mapped(maps);
  g_free(maps);
  for (const char* gl : {"libGL.so", "libGLX", "libEGL", "_dri.so"}) EXPECT_EQ(mapped.find(gl), std::string::npos) << gl;
}

TEST(Launcher, ArgumentsReachTheEntryPointExactly) {
  Seen seen;
  EXPECT_EQ(runWith({"vorthune", "a", "b"}, seen), 0);
  ASSERT_TRUE(seen.activated);
  EXPECT_EQ(seen.arguments, (std::vector<std::string>{"a", "b"}));
}

TEST(Launcher, NoArgumentsGiveAnEmptyNonNullList) {
  Seen seen;
  EXPECT_EQ(runWith({"vorthune"}, seen), 0);
  ASSERT_TRUE(seen.activated);
  EXPECT_FALSE(seen.argumentsNull);
  EXPECT_TRUE(seen.arguments.empty());
}

TEST(Launcher, EmptyArgumentVectorIsSafe) {
  Seen seen;
  EXPECT_EQ(runWith({}, seen), 0);  // argc 0: nothing to skip, nothing read past the end
  ASSERT_TRUE(seen.activated);
  EXPECT_FALSE(seen.argumentsNull);
  EXPECT_TRUE(seen.arguments.empty());
}

TEST(Launcher, WindowTitleSizeTitleBarAndFocus) {
  Seen seen;
  EXPECT_EQ(runWith({"vorthune"}, seen), 0);
  ASSERT_TRUE(seen.activated);
  EXPECT_EQ(seen.title, "Vorthune");
  // Xvfb runs no window manager, so its name cannot be read: no header bar.
  EXPECT_FALSE(seen.hasTitlebar);
  EXPECT_EQ(seen.width, 1280);
  EXPECT_EQ(seen.height, 720);
  EXPECT_TRUE(seen.viewHasFocus);
}

// The game's options are read before a window opens: --help prints them and
// ends the run, so does a wrong option (with the options on standard error);
// the account service's address and other words go on to the game.
TEST(Launcher, OptionsAreCheckedBeforeAnyWindow) {
  struct Case {
    std::vector<const char*> args;
    bool ends;
    int status;
    const char* out;  // on standard output
    const char* err;  // on standard error
  };
  const std::vector<Case> cases = {
      {{"--help"}, true, 0, "--account-service ADDRESS", ""},
      {{"a", "-h"}, true, 0, "usage: vorthune", ""},
      {{"--account-service", "192.168.0.9"}, false, -1, "", ""},
      {{"--account-service=127.0.0.1:18780", "a"}, false, -1, "", ""},
      {{"--account-service"}, true, 2, "", "--account-service needs an address"},
      {{"--fullscreen"}, true, 2, "", "--fullscreen is no option of the game"},
      {{}, false, -1, "", ""},
  };
  for (const Case& c : cases) {
    std::vector<char*> args;
    for (const char* a : c.args) args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    int status = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const gboolean ends = my_application_options_end_run(args.data(), &status);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string what = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(bool(ends), c.ends) << what;
    EXPECT_EQ(status, c.status) << what;
    EXPECT_NE(out.find(c.out), std::string::npos) << what << ": " << out;
    EXPECT_NE(err.find(c.err), std::string::npos) << what << ": " << err;
    if (c.status == 2) {
      EXPECT_NE(err.find("usage: vorthune"), std::string::npos) << what;
    }
    if (!c.ends) {
      EXPECT_TRUE(out.empty() && err.empty()) << what;
    }
  }
  EXPECT_FALSE(my_application_options_end_run(nullptr, nullptr));
}

TEST(Launcher, HelpOpensNoWindow) {
  MyApplication* app = my_application_new();
  char prog[] = "vorthune", help[] = "--help";
  char* argv[] = {prog, help, nullptr};
  testing::internal::CaptureStdout();
  const int status = g_application_run(G_APPLICATION(app), 2, argv);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(app)), nullptr);
  EXPECT_NE(out.find("--account-service"), std::string::npos) << out;
  g_object_unref(app);
}

TEST(Launcher, PluginsAreRegisteredOnceEachInOrder) {
  Seen seen;
  EXPECT_EQ(runWith({"vorthune"}, seen), 0);
  EXPECT_EQ(seen.plugins, (std::vector<std::string>{"SecureStoragePlugin", "WebRtcPlugin", "UrlLauncherPlugin"}));
}

TEST(Launcher, DisposeFreesTheKeptArgumentsOnce) {
  MyApplication* app = my_application_new();
  EXPECT_EQ(my_application_get_arguments(app), nullptr);
  g_object_run_dispose(G_OBJECT(app));
  g_object_run_dispose(G_OBJECT(app));  // a second dispose frees nothing
  EXPECT_EQ(my_application_get_arguments(app), nullptr);
  g_object_unref(app);
}

// An application whose bus registration fails, as a broken session bus would.
namespace {
GType failingAppType() {
  static GType type = 0;
  if (type) return type;
  GTypeQuery q;
  g_type_query(my_application_get_type(), &q);
  GTypeInfo info{};
  info.class_size = guint16(q.class_size);
  info.instance_size = guint16(q.instance_size);
  info.class_init = [](gpointer klass, gpointer) {
    G_APPLICATION_CLASS(klass)->dbus_register = [](GApplication*, GDBusConnection*, const gchar*, GError** error) -> gboolean {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "bus refused");
      return FALSE;
    };
  };
  // MyApplication is final for users; the test derives from it only to break registration.
  type = g_type_register_static(my_application_get_type(), "FailingApplication", &info, GTypeFlags(0));
  return type;
}
}  // namespace

TEST(Launcher, RegistrationFailureWarnsOnceAndExitsOneWithoutWindow) {
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a D-Bus session";
  auto* app = G_APPLICATION(g_object_new(failingAppType(), "application-id", "com.vorthune.Test", "flags",
                                         G_APPLICATION_NON_UNIQUE, nullptr));
  char prog[] = "vorthune";
  char* argv[] = {prog, nullptr};
  testing::internal::CaptureStderr();
  int status = g_application_run(app, 1, argv);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(app)), nullptr);
  size_t first = err.find("Failed to register: bus refused");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("Failed to register", first + 1), std::string::npos) << err;
  g_object_unref(app);
}
