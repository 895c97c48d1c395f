// Saves the whole X screen as a PNG: x11_screenshot <out.png>
// Used to look at the real window under Xvfb.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

// Copies the root window's pixels into a pixbuf and encodes that to the given path; exits 0 when
// saved, 2 on a wrong argument count, 1 when the display, the read or the save fails.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: %s <out.png>\n  saves the whole X screen ($DISPLAY) as a PNG\n", argv[0]);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
    return 2;
  }
  // Has to precede the GDK calls below; unlike gtk_init, it returns false without a display
  // instead of ending the program.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "x11_screenshot: no display\n");
    return 1;
  }
  GdkWindow* root = gdk_get_default_root_window();
  int w = gdk_window_get_width(root), h = gdk_window_get_height(root);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, 0, 0, w, h);
  if (!pb) return 1;
  GError* error = nullptr;
  bool ok = gdk_pixbuf_save(pb, argv[1], "png", &error, nullptr);
  if (!ok) std::fprintf(stderr, "x11_screenshot: %s\n", error ? error->message : "save failed");
  // Does nothing while error is still null, as after a successful save.
  g_clear_error(&error);
  g_object_unref(pb);
  return ok ? 0 : 1;
}
