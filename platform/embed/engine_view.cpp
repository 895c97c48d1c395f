#include <cairo.h>
#include <dlfcn.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/embed/app_root.h"
#include "platform/embed/damage_cover.h"
#include "platform/embed/engine_embed.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/frame_clock.h"
#include "platform/runtime/frame_pacing.h"
#include "platform/runtime/window_close.h"

namespace {

// Never destroyed at exit: the game's tree may reach objects of
// the game library that static destruction has already taken down.
std::shared_ptr<engine::AppRoot>& rootSlot() {
  static auto* slot = new std::shared_ptr<engine::AppRoot>();
  return *slot;
}
std::vector<std::string> gArguments;
EngineView* gActiveView = nullptr;

}  // namespace

// ------------------------------------------------------------------ registry

struct _EnginePluginRegistry {
  EngineView* view;
  GPtrArray* requested;  // gchar*, NULL-terminated
};

struct _EnginePluginRegistrar {
  GObject parent_instance;
  gchar* name;
};

G_DEFINE_TYPE(EnginePluginRegistrar, engine_plugin_registrar, G_TYPE_OBJECT)

static void engine_plugin_registrar_finalize(GObject* object) {
  g_clear_pointer(&ENGINE_PLUGIN_REGISTRAR(object)->name, g_free);
  G_OBJECT_CLASS(engine_plugin_registrar_parent_class)->finalize(object);
}
static void engine_plugin_registrar_class_init(EnginePluginRegistrarClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = engine_plugin_registrar_finalize;
}
static void engine_plugin_registrar_init(EnginePluginRegistrar*) {}

EnginePluginRegistrar* engine_plugin_registry_get_registrar_for_plugin(EnginePluginRegistry* registry,
                                                                       const gchar* name) {
  g_return_val_if_fail(registry != nullptr && name != nullptr, nullptr);
  // Keep the terminating NULL last.
  g_ptr_array_remove_index(registry->requested, registry->requested->len - 1);
  g_ptr_array_add(registry->requested, g_strdup(name));
  g_ptr_array_add(registry->requested, nullptr);
  auto* r = ENGINE_PLUGIN_REGISTRAR(g_object_new(engine_plugin_registrar_get_type(), nullptr));
  r->name = g_strdup(name);
  return r;
}

const gchar* const* engine_plugin_registry_get_requested_plugins(EnginePluginRegistry* registry) {
  return reinterpret_cast<const gchar* const*>(registry->requested->pdata);
}

const gchar* engine_plugin_registrar_get_name(EnginePluginRegistrar* self) { return self->name; }

// ------------------------------------------------------------------ view

struct _EngineView {
  GtkDrawingArea parent_instance;
  EngineProject* project;
  EnginePluginRegistry registry;
  guint tick_id;
  // Frames before this time are let pass (0: none): the root said nothing
  // shows anything new until then.
  engine::Duration rest_until;
  double rest_for;
  // Under the fixed step: the ticks still to let pass, and those let pass
  // (run as one frame of that many steps).
  int64_t rest_frames;
  int64_t frames_let_pass;
  guint start_id;
  bool started;
  engine::FrameClock* clock;
  cairo_surface_t* surface;
  GtkIMContext* im;
};

G_DEFINE_TYPE(EngineView, engine_view, GTK_TYPE_DRAWING_AREA)

namespace {

using EntryPoint = void (*)();

// Loads the game and runs its entry point. A missing or broken library is a
// clear message and a non-zero exit: there is nothing to show without it.
void startGame(EngineView* self) {
  const gchar* path = engine_project_get_game_library_path(self->project);
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "vorthune: cannot load the game library %s: %s\n", path, dlerror());
    std::fflush(stderr);
    std::_Exit(2);
  }
  auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, "vorthune_game_entry"));
  if (!entry) {
    std::fprintf(stderr, "vorthune: %s has no game entry point\n", path);
    std::fflush(stderr);
    std::_Exit(2);
  }
  entry();
  engine::Executor::current().drainMicrotasks();
}

gboolean onStart(gpointer data) {
  auto* self = ENGINE_VIEW(data);
  self->start_id = 0;
  if (!self->started) {
    self->started = true;
    startGame(self);
  }
  return G_SOURCE_REMOVE;
}

// The fixed frame step of a test run (frame_pacing.h). A frame waits for the
// work of other threads (a map parsed, a settings write, a keyring answer) to
// come back, so that it lands on the same frame however slow the machine is;
// a wait of more than a minute goes on without it rather than hang the run.
struct FixedStep {
  int fps = 0;
  std::unique_ptr<engine::FrameGateFile> gate;
  int64_t heldAt = -1;  // the frame whose hold was reported
  bool free = false;    // no gate, or one that lets every frame run
  // The hold whose picture was asked for, and whether its paint is due
  // (its report follows the paint).
  int64_t pictureAt = -1;
  bool pictureDue = false;
  std::optional<std::chrono::steady_clock::time_point> waitingSince;
  GdkFrameClock* reportsAfterPaint = nullptr;  // the clock whose paints report holds
};
FixedStep& fixedStep() {
  static FixedStep step;
  return step;
}

engine::GLibExecutor* glibExecutor() { return dynamic_cast<engine::GLibExecutor*>(&engine::Executor::current()); }

void startFixedStep() {
  auto fps = engine::FramePacing::fixedFpsFromEnvironment();
  engine::GLibExecutor* ex = glibExecutor();
  if (!fps || !ex) return;
  fixedStep().fps = *fps;
  if (auto path = engine::FramePacing::gateFileFromEnvironment())
    fixedStep().gate = std::make_unique<engine::FrameGateFile>(std::move(*path));
  engine::FramePacing::start(*fps);
  ex->followFrameTime(engine::Duration(0));
  std::fprintf(stderr, "frame pacing: %d frames a second%s\n", *fps, fixedStep().gate ? ", gated" : "");
}

void reportHold(FixedStep& step, int64_t frame) {
  if (step.heldAt == frame) return;
  step.heldAt = frame;
  std::fprintf(stderr, "[gate] frame %lld\n", static_cast<long long>(frame));
  std::fflush(stderr);
}

void reportPicture(FixedStep& step, int64_t frame) {
  step.pictureDue = false;
  std::fprintf(stderr, "[gate] picture %lld\n", static_cast<long long>(frame));
  std::fflush(stderr);
}

// Whether the frames of this tick are painted: always but under a gate
// that holds the program and asks for no picture (frame_pacing.h).
bool gatedQuietly() {
  const FixedStep& step = fixedStep();
  return step.gate && !step.free && !engine::FramePacing::gateAsksPicture(step.gate->text());
}

// Whether the next fixed frame may run now; false holds it for a later tick.
bool fixedFrameMayRun() {
  FixedStep& step = fixedStep();
  engine::GLibExecutor* ex = glibExecutor();
  if (!ex) return true;
  ex->runPostedNow();
  if (ex->outsideWork() > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (!step.waitingSince) step.waitingSince = now;
    if (now - *step.waitingSince < std::chrono::seconds(60)) return false;
    std::fprintf(stderr, "frame pacing: outside work still running after a minute; frame %lld goes on\n",
                 static_cast<long long>(engine::FramePacing::frame()));
  }
  step.waitingSince.reset();
  step.free = !step.gate;
  if (!step.gate) return true;
  const int64_t frame = engine::FramePacing::frame();
  const auto target = engine::FramePacing::parseGate(step.gate->text(), frame);
  step.free = !target;
  if (!target || frame < *target) return true;
  reportHold(step, frame);
  return false;
}

// Right after the paint of a frame the gate holds at, the hold is reported
// at once instead of on the next tick (a sixtieth of a second later, on
// each of the thousands of holds of a road). The X server has the frame's
// pixels first, so that a picture taken at the hold shows it.
void onAfterPaint(GdkFrameClock*, gpointer) {
  FixedStep& step = fixedStep();
  engine::GLibExecutor* ex = glibExecutor();
  if (!ex || !step.gate || step.free) return;
  const int64_t frame = engine::FramePacing::frame();
  // The picture asked of the hold, painted at it (paintAskedPicture).
  if (step.pictureDue && step.pictureAt == frame && step.heldAt == frame) {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
    reportPicture(step, frame);
    return;
  }
  if (step.heldAt == frame) return;
  ex->runPostedNow();
  if (ex->outsideWork() > 0) return;
  const auto target = engine::FramePacing::parseGate(step.gate->text(), frame);
  if (!target || frame < *target) return;
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
  reportHold(step, frame);
}

void queueDamage(GtkWidget* widget, bool full, const std::vector<engine::DamageRect>& rects) {
  if (full) {
    gtk_widget_queue_draw(widget);
    return;
  }
  for (const auto& r : rects) {
    int x = int(std::floor(r.left)), y = int(std::floor(r.top));
    gtk_widget_queue_draw_area(widget, x, y, int(std::ceil(r.right)) - x, int(std::ceil(r.bottom)) - y);
  }
}

// The picture a driver asked of the frame the gate holds at: what the
// frames since the last paint changed is painted now (nothing when they
// changed nothing), and "[gate] picture <n>" follows once the X server has
// the pixels.
void paintAskedPicture(GtkWidget* widget) {
  FixedStep& step = fixedStep();
  const int64_t frame = engine::FramePacing::frame();
  if (!step.gate || step.free || step.heldAt != frame || step.pictureAt == frame || !rootSlot() ||
      !engine::FramePacing::gateAsksPicture(step.gate->text()))
    return;
  step.pictureAt = frame;
  bool full = true;
  std::vector<engine::DamageRect> rects;
  if (!rootSlot()->pendingDamage(full, rects)) {
    reportPicture(step, frame);
    return;
  }
  step.pictureDue = true;
  queueDamage(widget, full, rects);
}

// Under a gate that holds the program to a later frame, a tick runs up to
// this many frames and paints only the last: painting is most of a frame's
// cost in the sanitized build, and the frame clock ticks at most 60 times a
// second, so one paint a frame kept a gated road at a fraction of a core.
// Nothing reads a frame between two holds but the game itself: the picture
// at a hold is painted from every frame's damage as before, and the input
// the driver sends lands only while the gate holds.
constexpr int kGatedFramesPerTick = 30;

// Asked before a frame of a gated batch: whether another is due after it in
// this tick, as far as is known now. The frame then skips working out what
// its picture changed (frame_pacing.h), most of an unpainted frame's cost in
// the sanitized build. Work of other threads the frame starts may still end
// the batch early: then the frames up to the hold run in a later tick, and
// the last of them, seen, compares its picture with the one last painted.
bool gatedFrameMayFollow() {
  FixedStep& step = fixedStep();
  engine::GLibExecutor* ex = glibExecutor();
  if (!ex || !step.gate || step.free || ex->outsideWork() > 0) return false;
  const int64_t frame = engine::FramePacing::frame();
  const auto target = engine::FramePacing::parseGate(step.gate->text(), frame);
  return target && frame < *target;
}

// Whether the gate lets the next frame run within this tick: it holds the
// program to a later frame and no work of other threads is awaited. Unlike
// fixedFrameMayRun it reports no hold: the hold is reported after the
// paint of the frame it holds at (onAfterPaint, or the next tick).
bool gatedFrameFollows() {
  engine::GLibExecutor* ex = glibExecutor();
  if (!ex || !fixedStep().gate || fixedStep().free) return false;
  ex->runPostedNow();
  return gatedFrameMayFollow();
}

// An input event's time: the frame's under the fixed step (a key held for
// 20 frames reads as 20 frames, whatever the X server's clock said).
engine::Duration eventTime(guint32 xTime) {
  if (engine::FramePacing::fixed()) return engine::Executor::current().now();
  return engine::Duration(int64_t(xTime) * 1000);
}

void noteInput(const char* what, long code) {
  if (!fixedStep().gate) return;
  std::fprintf(stderr, "[input] %s %ld at frame %lld\n", what, code,
               static_cast<long long>(engine::FramePacing::frame()));
  std::fflush(stderr);
}

gboolean onTick(GtkWidget* widget, GdkFrameClock* fc, gpointer) {
  auto* self = ENGINE_VIEW(widget);
  engine::Duration ts(gdk_frame_clock_get_frame_time(fc));
  const bool fixed = engine::FramePacing::fixed();
  int64_t frames = 1;
  if (fixed) {
    if (fixedStep().gate && fixedStep().reportsAfterPaint != fc) {
      g_signal_connect(fc, "after-paint", G_CALLBACK(onAfterPaint), nullptr);
      fixedStep().reportsAfterPaint = fc;
    }
    // The frame clock never stops under the fixed step: game time moves
    // only with frames. A rest lets whole frames pass, run as one.
    if (!fixedFrameMayRun()) {
      paintAskedPicture(widget);
      return G_SOURCE_CONTINUE;
    }
    if (self->rest_frames > 0) {
      --self->rest_frames;
      ++self->frames_let_pass;
      return G_SOURCE_CONTINUE;
    }
    frames += self->frames_let_pass;
    self->frames_let_pass = 0;
    for (int64_t i = 0; i < frames; ++i) engine::FramePacing::advance();
    ts = engine::Duration(engine::FramePacing::frameMicros(engine::FramePacing::frame()));
    if (auto* ex = glibExecutor()) ex->followFrameTime(ts);
  } else if (self->rest_until.count() > 0) {
    if (ts < self->rest_until) return G_SOURCE_CONTINUE;
    self->rest_until = engine::Duration(0);
  }
  bool full = true;
  std::vector<engine::DamageRect> rects;
  bool damaged = false;
  for (int run = 1;; ++run) {
    double dt = self->clock->beginFrame(ts);
    if (fixed) dt = double(frames) / double(engine::FramePacing::fps());
    if (self->rest_for > 0) {
      if (rootSlot()) rootSlot()->rested(std::min(self->rest_for, dt));
      self->rest_for = 0;
    }
    engine::FramePacing::setUnseen(fixed && run < kGatedFramesPerTick && rootSlot() && gatedFrameMayFollow());
    if (rootSlot()) rootSlot()->frame(dt, ts);
    engine::FramePacing::setUnseen(false);
    engine::Executor::current().drainMicrotasks();
    // Only what changed is drawn; a still root draws nothing at all.
    damaged = !rootSlot() || rootSlot()->pendingDamage(full, rects);
    if (!fixed || run >= kGatedFramesPerTick || !rootSlot() || !gatedFrameFollows()) break;
    // The next frame runs now: this one's damage stays pending for the
    // paint of the last, and its post-frame work runs as after a frame
    // that paints nothing.
    engine::Executor::current().runPostFrameCallbacks(self->clock->lastTimestamp());
    frames = 1;
    engine::FramePacing::advance();
    ts = engine::Duration(engine::FramePacing::frameMicros(engine::FramePacing::frame()));
    if (auto* ex = glibExecutor()) ex->followFrameTime(ts);
  }
  // Under a gate that asks for no picture the damage stays pending for the
  // paint of the next picture asked for, and the hold is told at once.
  const bool quiet = fixed && gatedQuietly();
  if (damaged && !quiet) {
    queueDamage(widget, full, rects);
  } else {
    // No draw follows, so the frame's post-frame work runs now.
    engine::Executor::current().runPostFrameCallbacks(self->clock->lastTimestamp());
  }
  if (quiet) {
    engine::GLibExecutor* ex = glibExecutor();
    const int64_t frame = engine::FramePacing::frame();
    if (ex) ex->runPostedNow();
    const auto target = engine::FramePacing::parseGate(fixedStep().gate->text(), frame);
    if (ex && ex->outsideWork() == 0 && target && frame >= *target) reportHold(fixedStep(), frame);
  }
  // A root that shows nothing new for a while is not ticked until then (an
  // input or a frame asked for ends the rest); the fixed step rests only
  // while no gate holds it to a frame.
  if ((!fixed || fixedStep().free) && rootSlot() &&
      (damaged || !engine::Executor::current().hasPostFrameCallbacks())) {
    const double rest = std::min(rootSlot()->restFor(), 1.0);
    if (rest > 0) {
      self->rest_for = rest;
      if (fixed) {
        // The frame past the rest's end runs, and one after it when the end
        // falls on a frame: a clock summed in frames may stop a hair short.
        const double fps = double(engine::FramePacing::fps());
        self->rest_frames = std::max<int64_t>(0, int64_t(std::ceil(rest * fps + 0.05)) - 1);
      } else {
        self->rest_until = ts + engine::Duration(int64_t(std::ceil(rest * 1e6)));
      }
    }
  }
  // Nothing more to do: the frame clock stops until something asks again.
  if (!fixed && !damaged && rootSlot() && !rootSlot()->wantsFrames() &&
      !engine::Executor::current().hasPostFrameCallbacks()) {
    self->tick_id = 0;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

gboolean onDraw(GtkWidget* widget, cairo_t* cr) {
  auto* self = ENGINE_VIEW(widget);
  int scale = gtk_widget_get_scale_factor(widget);
  int w = gtk_widget_get_allocated_width(widget) * scale;
  int h = gtk_widget_get_allocated_height(widget) * scale;
  if (w <= 0 || h <= 0) return TRUE;
  bool preserved = true;
  if (!self->surface || cairo_image_surface_get_width(self->surface) != w ||
      cairo_image_surface_get_height(self->surface) != h) {
    if (self->surface) cairo_surface_destroy(self->surface);
    self->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (rootSlot()) rootSlot()->resize(w / scale, h / scale, scale);
    preserved = false;
  }
  cairo_surface_flush(self->surface);
  engine::PixelTarget target{cairo_image_surface_get_data(self->surface), w, h,
                             cairo_image_surface_get_stride(self->surface), double(scale), preserved};
  if (rootSlot()) {
    rootSlot()->paint(target);
    // What this paint drew may reach past the areas the tick asked for.
    if (target.paintedAll || !target.paintedAreas.empty()) {
      const int lw = w / scale, lh = h / scale;
      std::vector<engine::DamageRect> painted = target.paintedAll
                                                    ? std::vector<engine::DamageRect>{{0, 0, double(lw), double(lh)}}
                                                    : std::move(target.paintedAreas);
      std::vector<engine::DamageRect> shown;
      bool shownAll = false;
      if (cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr)) {
        if (clip->status == CAIRO_STATUS_SUCCESS) {
          for (int i = 0; i < clip->num_rectangles; ++i) {
            const cairo_rectangle_t& r = clip->rectangles[i];
            shown.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
          }
        } else {
          shownAll = true;  // a clip that is no list of rectangles: treat as everything
        }
        cairo_rectangle_list_destroy(clip);
      }
      for (const auto& r : engine::damageLeftUnshown(painted, shown, shownAll))
        gtk_widget_queue_draw_area(widget, int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
    }
  } else {
    std::memset(target.data, 0, size_t(target.stride) * size_t(h));
  }
  cairo_surface_mark_dirty(self->surface);
  cairo_save(cr);
  cairo_scale(cr, 1.0 / scale, 1.0 / scale);
  cairo_set_source_surface(cr, self->surface, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  engine::Executor::current().runPostFrameCallbacks(self->clock->lastTimestamp());
  return TRUE;
}

int buttonsOf(guint state) {
  int b = 0;
  if (state & GDK_BUTTON1_MASK) b |= 1;
  if (state & GDK_BUTTON3_MASK) b |= 2;
  if (state & GDK_BUTTON2_MASK) b |= 4;
  return b;
}

int buttonBit(guint button) { return button == 1 ? 1 : button == 3 ? 2 : button == 2 ? 4 : 0; }

// An input is answered in the next frame, whatever rest the root took.
void endRest() {
  if (!gActiveView) return;
  gActiveView->rest_until = engine::Duration(0);
  gActiveView->rest_frames = 0;
}

void dispatchPointer(const engine::PointerEvent& e) {
  endRest();
  if (rootSlot()) rootSlot()->pointer(e);
  engine::Executor::current().drainMicrotasks();
}

gboolean onButtonPress(GtkWidget* widget, GdkEventButton* ev) {
  gtk_widget_grab_focus(widget);
  if (ev->type != GDK_BUTTON_PRESS) return TRUE;  // double/triple clicks come from the gesture code
  engine::PointerEvent e;
  e.phase = engine::PointerPhase::Down;
  e.x = ev->x;
  e.y = ev->y;
  e.buttons = buttonsOf(ev->state) | buttonBit(ev->button);
  e.timestamp = eventTime(ev->time);
  noteInput("button down", long(ev->button));
  dispatchPointer(e);
  return TRUE;
}

gboolean onButtonRelease(GtkWidget*, GdkEventButton* ev) {
  engine::PointerEvent e;
  e.phase = engine::PointerPhase::Up;
  e.x = ev->x;
  e.y = ev->y;
  e.buttons = buttonsOf(ev->state) & ~buttonBit(ev->button);
  e.timestamp = eventTime(ev->time);
  noteInput("button up", long(ev->button));
  dispatchPointer(e);
  return TRUE;
}

gboolean onMotion(GtkWidget*, GdkEventMotion* ev) {
  engine::PointerEvent e;
  e.buttons = buttonsOf(ev->state);
  e.phase = e.buttons ? engine::PointerPhase::Move : engine::PointerPhase::Hover;
  e.x = ev->x;
  e.y = ev->y;
  e.timestamp = eventTime(ev->time);
  dispatchPointer(e);
  return TRUE;
}

gboolean onScroll(GtkWidget*, GdkEventScroll* ev) {
  engine::PointerEvent e;
  e.phase = engine::PointerPhase::Scroll;
  e.x = ev->x;
  e.y = ev->y;
  switch (ev->direction) {
    case GDK_SCROLL_UP: e.scrollDy = -1; break;
    case GDK_SCROLL_DOWN: e.scrollDy = 1; break;
    case GDK_SCROLL_LEFT: e.scrollDx = -1; break;
    case GDK_SCROLL_RIGHT: e.scrollDx = 1; break;
    case GDK_SCROLL_SMOOTH:
      gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(ev), &e.scrollDx, &e.scrollDy);
      break;
  }
  noteInput("scroll", long(ev->direction));
  e.scrollDx *= 48;  // one notch scrolls about one row
  e.scrollDy *= 48;
  dispatchPointer(e);
  return TRUE;
}

gboolean onKey(GtkWidget* widget, GdkEventKey* ev) {
  auto* self = ENGINE_VIEW(widget);
  static std::vector<guint> held;
  engine::KeyEvent e;
  bool down = ev->type == GDK_KEY_PRESS;
  auto it = std::find(held.begin(), held.end(), ev->keyval);
  if (down) {
    e.phase = it != held.end() ? engine::KeyPhase::Repeat : engine::KeyPhase::Down;
    if (it == held.end()) held.push_back(ev->keyval);
  } else {
    e.phase = engine::KeyPhase::Up;
    if (it != held.end()) held.erase(it);
  }
  e.keyval = ev->keyval;
  e.hardwareCode = ev->hardware_keycode;
  gunichar uc = gdk_keyval_to_unicode(ev->keyval);
  if (uc >= 0x20 && uc != 0x7f) {
    char buf[8] = {};
    g_unichar_to_utf8(uc, buf);
    e.character = buf;
  }
  e.control = ev->state & GDK_CONTROL_MASK;
  e.shift = ev->state & GDK_SHIFT_MASK;
  e.alt = ev->state & GDK_MOD1_MASK;
  e.meta = ev->state & (GDK_META_MASK | GDK_SUPER_MASK);
  e.timestamp = eventTime(ev->time);
  noteInput(e.phase == engine::KeyPhase::Up ? "key up" : e.phase == engine::KeyPhase::Down ? "key down" : "key repeat",
            long(ev->keyval));
  endRest();
  bool used = rootSlot() && rootSlot()->key(e);
  // Ctrl+Q quits as the window's close button does.
  if (!used && down && e.control && (ev->keyval == GDK_KEY_q || ev->keyval == GDK_KEY_Q)) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (GTK_IS_WINDOW(top)) gtk_window_close(GTK_WINDOW(top));
    return TRUE;
  }
  // Text input goes through the input method so that dead keys and compose work.
  if (!used && self->im && gtk_im_context_filter_keypress(self->im, ev)) used = true;
  engine::Executor::current().drainMicrotasks();
  return TRUE;
}

void onCommit(GtkIMContext*, const gchar* str, gpointer) {
  endRest();
  if (rootSlot()) rootSlot()->text(str);
  engine::Executor::current().drainMicrotasks();
}

gboolean onFocus(GtkWidget* widget, GdkEventFocus* ev) {
  auto* self = ENGINE_VIEW(widget);
  if (self->im) {
    if (ev->in) gtk_im_context_focus_in(self->im); else gtk_im_context_focus_out(self->im);
  }
  if (rootSlot()) rootSlot()->focusChanged(ev->in);
  return FALSE;
}

// An iconified or withdrawn window is off screen whatever its focus.
gboolean onWindowState(GtkWidget*, GdkEventWindowState* ev, gpointer) {
  constexpr int kOffScreen = GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN;
  if ((ev->changed_mask & kOffScreen) && rootSlot())
    rootSlot()->visibilityChanged(!(ev->new_window_state & kOffScreen));
  return FALSE;
}

gboolean onWindowMapped(GtkWidget*, GdkEvent* ev, gpointer) {
  if (rootSlot()) rootSlot()->visibilityChanged(ev->type == GDK_MAP);
  return FALSE;
}

}  // namespace

namespace {

constexpr char kCloseApproved[] = "vorthune-close-approved";
constexpr char kCloseHooked[] = "vorthune-close-hooked";

// Closing the window first lets the game finish its close hooks (the save
// of a character in play), bounded by the hooks' own time limit; the window
// closes when they are done. Further closes while they run wait with them.
gboolean onWindowDelete(GtkWidget* window, GdkEvent*, gpointer) {
  if (g_object_get_data(G_OBJECT(window), kCloseApproved)) return FALSE;
  if (engine::WindowCloseHooks::empty() && !engine::WindowCloseHooks::running()) return FALSE;
  if (engine::WindowCloseHooks::running()) return TRUE;
  g_object_ref(window);
  engine::WindowCloseHooks::run().onComplete([window] {
    g_object_set_data(G_OBJECT(window), kCloseApproved, GINT_TO_POINTER(1));
    gtk_window_close(GTK_WINDOW(window));
    g_object_unref(window);
  });
  engine::Executor::current().drainMicrotasks();
  return TRUE;
}

}  // namespace

static void engine_view_realize(GtkWidget* widget) {
  GTK_WIDGET_CLASS(engine_view_parent_class)->realize(widget);
  auto* self = ENGINE_VIEW(widget);
  gtk_im_context_set_client_window(self->im, gtk_widget_get_window(widget));
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (GTK_IS_WINDOW(top) && !g_object_get_data(G_OBJECT(top), kCloseHooked)) {
    g_object_set_data(G_OBJECT(top), kCloseHooked, GINT_TO_POINTER(1));
    g_signal_connect(top, "delete-event", G_CALLBACK(onWindowDelete), nullptr);
    g_signal_connect(top, "window-state-event", G_CALLBACK(onWindowState), nullptr);
    g_signal_connect(top, "map-event", G_CALLBACK(onWindowMapped), nullptr);
    g_signal_connect(top, "unmap-event", G_CALLBACK(onWindowMapped), nullptr);
  }
}

static void engine_view_unrealize(GtkWidget* widget) {
  auto* self = ENGINE_VIEW(widget);
  gtk_im_context_set_client_window(self->im, nullptr);
  GTK_WIDGET_CLASS(engine_view_parent_class)->unrealize(widget);
}

static void engine_view_dispose(GObject* object) {
  auto* self = ENGINE_VIEW(object);
  if (self->tick_id) {
    gtk_widget_remove_tick_callback(GTK_WIDGET(self), self->tick_id);
    self->tick_id = 0;
  }
  if (self->start_id) {
    g_source_remove(self->start_id);
    self->start_id = 0;
  }
  if (gActiveView == self) {
    gActiveView = nullptr;
    rootSlot().reset();  // the game's tree goes with its view
  }
  g_clear_object(&self->project);
  g_clear_object(&self->im);
  G_OBJECT_CLASS(engine_view_parent_class)->dispose(object);
}

static void engine_view_finalize(GObject* object) {
  auto* self = ENGINE_VIEW(object);
  if (self->surface) cairo_surface_destroy(self->surface);
  delete self->clock;
  for (guint i = 0; i < self->registry.requested->len; ++i) g_free(g_ptr_array_index(self->registry.requested, i));
  g_ptr_array_free(self->registry.requested, TRUE);
  G_OBJECT_CLASS(engine_view_parent_class)->finalize(object);
}

static void engine_view_class_init(EngineViewClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = engine_view_dispose;
  G_OBJECT_CLASS(klass)->finalize = engine_view_finalize;
  auto* w = GTK_WIDGET_CLASS(klass);
  w->realize = engine_view_realize;
  w->unrealize = engine_view_unrealize;
  w->draw = onDraw;
  w->button_press_event = onButtonPress;
  w->button_release_event = onButtonRelease;
  w->motion_notify_event = onMotion;
  w->scroll_event = onScroll;
  w->key_press_event = onKey;
  w->key_release_event = onKey;
  w->focus_in_event = onFocus;
  w->focus_out_event = onFocus;
}

static void engine_view_init(EngineView* self) {
  self->registry.view = self;
  self->registry.requested = g_ptr_array_new();
  g_ptr_array_add(self->registry.requested, nullptr);
  self->rest_until = engine::Duration(0);
  self->rest_for = 0;
  self->rest_frames = self->frames_let_pass = 0;
  self->clock = new engine::FrameClock();
  self->im = gtk_im_multicontext_new();
  g_signal_connect(self->im, "commit", G_CALLBACK(onCommit), self);
  auto* widget = GTK_WIDGET(self);
  gtk_widget_set_can_focus(widget, TRUE);
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_vexpand(widget, TRUE);
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                    GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
}

EngineView* engine_view_new(EngineProject* project) {
  g_return_val_if_fail(ENGINE_IS_PROJECT(project), nullptr);
  auto* self = ENGINE_VIEW(g_object_new(engine_view_get_type(), nullptr));
  self->project = ENGINE_PROJECT(g_object_ref(project));
  gArguments.clear();
  for (gchar** a = engine_project_get_entrypoint_arguments(project); a && *a; ++a) gArguments.emplace_back(*a);
  gActiveView = self;
  if (!engine::FramePacing::fixed()) startFixedStep();
  self->tick_id = gtk_widget_add_tick_callback(GTK_WIDGET(self), onTick, nullptr, nullptr);
  // The entry point runs from the loop, after the launcher has registered the
  // plug-ins and given the view the focus.
  self->start_id = g_idle_add(onStart, self);
  return self;
}

EngineProject* engine_view_get_project(EngineView* self) { return self->project; }
EnginePluginRegistry* engine_view_get_plugin_registry(EngineView* self) { return &self->registry; }

namespace engine {

void runApp(std::shared_ptr<AppRoot> root) {
  rootSlot() = std::move(root);
  if (gActiveView && rootSlot()) {
    auto* w = GTK_WIDGET(gActiveView);
    int scale = gtk_widget_get_scale_factor(w);
    rootSlot()->resize(gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w), scale);
    gtk_widget_queue_draw(w);
    scheduleFrame();
  }
}

std::shared_ptr<AppRoot> currentAppRoot() { return rootSlot(); }

void scheduleFrame() {
  // The next tick decides what to draw.
  endRest();
  if (gActiveView && !gActiveView->tick_id)
    gActiveView->tick_id = gtk_widget_add_tick_callback(GTK_WIDGET(gActiveView), onTick, nullptr, nullptr);
}

const std::vector<std::string>& entrypointArguments() { return gArguments; }

}  // namespace engine
