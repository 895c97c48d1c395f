/*
 * Runs the game as a GTK application with an engine view inside its window. The command line comes
 * first: options that end the run are answered there, before registration, so they need no
 * display. Otherwise the arguments are copied into the instance, the application is registered and
 * then activated, and activation builds the window and hands the copy to the engine as entry-point
 * arguments. The instance owns that copy until dispose, or until another command line replaces it.
 */
#include "my_application.h"

#include <stdio.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "platform/embed/engine_embed.h"

static const char kApplicationId[] = "com.vorthune.Vorthune";
static const char kTitle[] = "Vorthune";

struct _MyApplication {
  GtkApplication parent_instance;
  char** entrypoint_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

gboolean my_application_use_header_bar(gboolean is_x11_screen, const gchar* wm_name) {
  if (!is_x11_screen) return TRUE;
  return g_strcmp0(wm_name, "GNOME Shell") == 0;
}

// Works on the view's registry, so the view must exist first; the registrar references taken here
// are dropped on return.
static void register_plugins(EnginePluginRegistry* registry) {
  g_autoptr(EnginePluginRegistrar) secure_storage =
      engine_plugin_registry_get_registrar_for_plugin(registry, "SecureStoragePlugin");
  secure_storage_plugin_register_with_registrar(secure_storage);
  g_autoptr(EnginePluginRegistrar) webrtc = engine_plugin_registry_get_registrar_for_plugin(registry, "WebRtcPlugin");
  webrtc_plugin_register_with_registrar(webrtc);
  g_autoptr(EnginePluginRegistrar) url_launcher =
      engine_plugin_registry_get_registrar_for_plugin(registry, "UrlLauncherPlugin");
  url_launcher_plugin_register_with_registrar(url_launcher);
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  gboolean is_x11 = FALSE;
  const gchar* wm_name = nullptr;
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_window_get_screen(window);
  if (GDK_IS_X11_SCREEN(screen)) {
    is_x11 = TRUE;
    wm_name = gdk_x11_screen_get_window_manager_name(screen);
  }
#endif
  // The title bar has to be chosen before the window is shown, because GTK expects it to be set
  // before the window is realized.
  if (my_application_use_header_bar(is_x11, wm_name)) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, kTitle);
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, kTitle);
  }

  gtk_window_set_default_size(window, 1280, 720);
  gtk_widget_show(GTK_WIDGET(window));

  g_autoptr(EngineProject) project = engine_project_new();
  engine_project_set_entrypoint_arguments(project, self->entrypoint_arguments);

  EngineView* view = engine_view_new(project);
  gtk_widget_show(GTK_WIDGET(view));
  // The window takes over the view here, which is why the view has no automatic cleanup.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  register_plugins(engine_view_get_plugin_registry(view));

  gtk_widget_grab_focus(GTK_WIDGET(view));
}

// The options of the game's entry point (it reads --account-service's value
// itself, components/ui/game_composition.cpp).
static const char kUsage[] =
    "usage: vorthune [--account-service ADDRESS]\n"
    "Vorthune, the game, in a window.\n"
    "  --account-service ADDRESS  sign in to the account service at ADDRESS for this run: a host,\n"
    "                             host:port or http(s) URL (port 8780 unless named), e.g. the\n"
    "                             LAN address of the machine that runs tools/lan-world\n"
    "  -h, --help                 print these options and exit\n"
    "Without --account-service the game signs in to its built-in account service, and to the\n"
    "one on this machine (127.0.0.1:8780) when the built-in one does not answer; it says on\n"
    "standard error which one it uses. Settings live in $XDG_CONFIG_HOME/vorthune/.\n";

// Stops at the first argument that ends the run, so order matters: --help before an unknown option
// exits with 0, after it with 2.
gboolean my_application_options_end_run(gchar** arguments, int* exit_status) {
  for (gchar** a = arguments; a != nullptr && *a != nullptr; ++a) {
    if (g_strcmp0(*a, "--help") == 0 || g_strcmp0(*a, "-h") == 0) {
      fputs(kUsage, stdout);
      fflush(stdout);
      *exit_status = 0;
      return TRUE;
    }
    // Skips the value unread, even one starting with a dash. A last --account-service has nothing
    // after it and falls through to the error.
    if (g_strcmp0(*a, "--account-service") == 0 && a[1] != nullptr) {
      ++a;
      continue;
    }
    // An empty argument passes too: its first character is the terminator, not a dash.
    if (g_str_has_prefix(*a, "--account-service=") || (*a)[0] != '-') continue;
    fprintf(stderr, "vorthune: %s %s\n%s", *a,
            g_strcmp0(*a, "--account-service") == 0 ? "needs an address" : "is no option of the game", kUsage);
    *exit_status = 2;
    return TRUE;
  }
  return FALSE;
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments, int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  // An empty argument vector (argc 0) has no program name to skip.
  gchar** args = *arguments;
  gchar** rest = (args != nullptr && args[0] != nullptr) ? args + 1 : args;
  if (my_application_options_end_run(rest, exit_status)) return TRUE;
  g_strfreev(self->entrypoint_arguments);
  if (rest != nullptr) {
    self->entrypoint_arguments = g_strdupv(rest);
  } else {
    // A lone null pointer is an empty list, so NULL keeps meaning that no command line was
    // handled.
    self->entrypoint_arguments = g_new0(gchar*, 1);
  }

  g_autoptr(GError) error = nullptr;
  // Activation requires a registered application; registering also runs GTK's startup, which opens
  // the display.
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  // TRUE tells GApplication the command line is dealt with, so it does no parsing of its own; the
  // main loop then runs as long as the window holds the application.
  return TRUE;
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  // Dispose can run more than once; clearing the pointer leaves a second pass nothing to free.
  g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication*) {}

MyApplication* my_application_new() {
  // The game draws every frame in software into the window's image; GDK
  // would otherwise load the GL libraries (a software GL of some 50 MB on a
  // host without a GPU) when it opens the display, and never use them. A
  // GDK_GL of the user's own is kept.
  g_setenv("GDK_GL", "disable", FALSE);
  // Non-unique means a second launch opens its own window instead of activating the first.
  return MY_APPLICATION(
      g_object_new(my_application_get_type(), "application-id", kApplicationId, "flags", G_APPLICATION_NON_UNIQUE, nullptr));
}

// The vector stays the instance's own: callers must not free it or keep it past dispose.
gchar** my_application_get_arguments(MyApplication* self) { return self->entrypoint_arguments; }
