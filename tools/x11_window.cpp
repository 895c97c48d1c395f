// Drives one top-level window the way a desktop would, for the window test:
//   x11_window close <window id>            ask it to close (WM_DELETE_WINDOW)
//   x11_window painted <window id> [out.png] exit 0 once it shows the welcome
//                                            page, 3 while it does not yet;
//                                            saves what it saw
// No window manager runs under Xvfb, so closing must be the client message a
// window manager sends, never a destroy that the program cannot answer.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

int closeWindow(Display* d, Window w) {
  Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  Atom* list = nullptr;
  int n = 0;
  bool offered = false;
  if (XGetWMProtocols(d, w, &list, &n)) {
    for (int i = 0; i < n; ++i) offered = offered || list[i] == del;
    XFree(list);
  }
  if (!offered) {
    std::fprintf(stderr, "x11_window: window 0x%lx does not take WM_DELETE_WINDOW\n", w);
    return 1;
  }
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(del);
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XSync(d, False);
  return 0;
}

// What the welcome page shows: a drawn scene is many colours, none of which
// covers nearly all of it, and the gold "Solo & Co-op play" button sits across
// the middle of the window. A window that was never painted is one colour
// (black or the toolkit's background); the top eighth is left out so that a
// title bar drawn by the toolkit cannot pass for the game's picture.
struct Seen {
  int colours = 0;
  double commonest = 1;
  int gold = 0;  // button-gold pixels in the central band
  bool welcome() const { return colours >= 64 && commonest < 0.6 && gold >= 4000; }
};

Seen look(GdkPixbuf* pb) {
  const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  std::unordered_map<uint32_t, int> counts;
  Seen seen;
  int total = 0, top = 0;
  for (int y = h / 8; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guchar* p = px + y * stride + x * channels;
      const uint32_t rgb = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      const int c = ++counts[rgb];
      if (c > top) top = c;
      ++total;
      const bool central = std::abs(x - w / 2) < w / 8 && y > h / 3 && y < 2 * h / 3;
      if (central && p[0] >= 170 && p[1] >= 130 && p[2] <= 120 && p[0] > p[1] && p[1] > p[2]) ++seen.gold;
    }
  seen.colours = static_cast<int>(counts.size());
  seen.commonest = total ? double(top) / total : 1;
  return seen;
}

int checkPainted(Window w, const char* out) {
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* win = gdk_x11_window_foreign_new_for_display(display, w);
  if (!win) {
    std::fprintf(stderr, "x11_window: no window 0x%lx\n", w);
    return 1;
  }
  int x = 0, y = 0;
  gdk_window_get_origin(win, &x, &y);
  const int width = gdk_window_get_width(win), height = gdk_window_get_height(win);
  // Read from the screen: what a player would see, not the window's own buffer.
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
  g_object_unref(win);
  if (!pb) {
    std::fprintf(stderr, "x11_window: cannot read window 0x%lx\n", w);
    return 1;
  }
  const Seen seen = look(pb);
  if (out) gdk_pixbuf_save(pb, out, "png", nullptr, nullptr);
  g_object_unref(pb);
  std::printf("%d colours, the commonest covers %.0f%%, %d gold pixels mid-window\n", seen.colours,
              seen.commonest * 100, seen.gold);
  return seen.welcome() ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: %s close|painted <window id> [out.png]\n"
                "  close: asks the window to close; painted: waits until it shows more than one colour\n",
                argv[0]);
    return 0;
  }
  if (argc < 3 || (std::strcmp(argv[1], "close") && std::strcmp(argv[1], "painted"))) {
    std::fprintf(stderr, "usage: %s close|painted <window id> [out.png]\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  const Window w = std::strtoul(argv[2], &end, 0);
  if (!end || *end || !w) {
    std::fprintf(stderr, "x11_window: bad window id %s\n", argv[2]);
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "x11_window: no display\n");
    return 1;
  }
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  if (!std::strcmp(argv[1], "close")) return closeWindow(d, w);
  return checkPainted(w, argc > 3 ? argv[3] : nullptr);
}
