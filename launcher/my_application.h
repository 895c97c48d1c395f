#pragma once
#include <gtk/gtk.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// Also turns GDK's GL off for the process (GDK_GL=disable) unless GDK_GL
// is set already: the window draws in software.
MyApplication* my_application_new(void);

// The kept arguments (after the program name); NULL before the command line
// was handled and after dispose.
gchar** my_application_get_arguments(MyApplication* self);

// The header-bar rule: every screen gets a header bar except an X11 screen
// whose window manager is not "GNOME Shell" (an unreadable name counts as another).
gboolean my_application_use_header_bar(gboolean is_x11_screen, const gchar* wm_name);

// The game's options, read before any window opens (the game reads their
// values from the entry point's arguments). TRUE when they end the run:
// --help printed the options to standard output (exit status 0), or an
// unknown option or one without its value was named on standard error with
// the options (2). Arguments that are no options pass through.
gboolean my_application_options_end_run(gchar** arguments, int* exit_status);

G_END_DECLS
