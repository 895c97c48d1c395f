/*
 * Runs a UI root without a window, on a clock that moves when a test pumps it. A pump advances the
 * executor, then builds and paints one frame, runs the post-frame callbacks and drains the tasks
 * they left. Pointer and key events enter through the root, stamped with the virtual time, and the
 * gestures are sequences of those events with pumps between them. Finders walk the live element
 * tree, so a lookup sees the state after the last frame or event.
 */
#include "platform/testing/tester.h"

#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/ui/keys.h"
#include "platform/ui/text.h"

namespace engine::testing {

namespace find {

Finder byKey(const std::string& key) {
  return Finder("key \"" + key + "\"", [key](const Element& e) {
    const auto& k = e.view().key;
    return k.isSet() && !k.isGlobal() && k.value() == key;
  });
}

Finder text(const std::string& t) {
  return Finder("text \"" + t + "\"", [t](const Element& e) {
    auto* s = e.view().findableText();
    return s && *s == t;
  });
}

Finder textContaining(const std::string& part) {
  return Finder("text containing \"" + part + "\"", [part](const Element& e) {
    auto* s = e.view().findableText();
    return s && s->find(part) != std::string::npos;
  });
}

}  // namespace find

Tester::Tester(ui::Size size) : _root(std::make_shared<ui::UiRoot>()) {
  _root->scheduler().onFrameRequested = nullptr;  // frames come from pump
  ui::pinTextFonts({"DejaVu Sans"});
  _root->resize(int(size.width), int(size.height), 1.0);
}

Tester::~Tester() {
  // The root goes first, while the executor is still alive, and the drain at the end runs tasks
  // that its teardown posted. A test that kept a copy from rootPtr() keeps the root alive beyond
  // this.
  _root.reset();
  ui::pinTextFonts({});
  _executor.runUntilIdle();
}

void Tester::mount(ui::V view) {
  _root->setView(std::move(view));
  pump();
}

void Tester::resize(ui::Size size) {
  _root->resize(int(size.width), int(size.height), 1.0);
  pump();
}

void Tester::frame() {
  Duration t = _executor.now();
  // A negative _lastFrame means no frame has run yet, so the first one gets a step of 0. Durations
  // count microseconds: 16000 becomes 0.016 seconds.
  double dt = _lastFrame.count() < 0 ? 0 : double((t - _lastFrame).count()) / 1e6;
  _lastFrame = t;
  _root->frame(dt, t);
  // As in the window: the frame image keeps its pixels and only what
  // changed is painted again.
  ui::Size s = _root->viewSize();
  bool fresh = !_frameImage || _frameImage.width() != int(s.width) || _frameImage.height() != int(s.height);
  if (fresh) _frameImage = gfx::Image::create(std::max(1, int(s.width)), std::max(1, int(s.height)));
  // As the window does, a frame with nothing to redraw opens no canvas.
  if (fresh || !_root->pendingDamage().empty()) {
    gfx::Canvas canvas(_frameImage);
    _lastFramePainted = _root->paintFrame(canvas, !fresh);
  } else {
    _lastFramePainted = false;
  }
  if (_lastFramePainted) ++_framesPainted;
  _executor.runPostFrameCallbacks(t);
  _executor.runUntilIdle();
}

void Tester::pump(Duration d) {
  _executor.advance(d);
  frame();
}

// Lands exactly on the end: 100 ms in steps of 16 gives six full steps to 96 ms and a last one of
// 4 ms. `step` must be positive, or the clock never gets there.
void Tester::pumpFor(Duration total, Duration step) {
  Duration end = _executor.now() + total;
  while (_executor.now() + step <= end) pump(step);
  if (_executor.now() < end) pump(end - _executor.now());
}

// The last step is not shortened, so the clock may pass the end: without rests, 50 ms at the
// default step takes three frames and stops at 50001 microseconds.
int Tester::pumpResting(Duration total, Duration step) {
  const Duration end = _executor.now() + total;
  int frames = 0;
  for (; _executor.now() < end; ++frames) {
    Duration d = step;
    if (const double rest = _root->restFor(); rest > 0) {
      _root->rested(rest);
      // Rounded up so that the clock never falls short of the rest the root was just told about.
      d = Duration(int64_t(std::ceil(rest * 1e6)));
    }
    pump(d);
  }
  return frames;
}

// At least one frame runs, even when nothing asks for it. The time is checked before the root is
// asked again: with the defaults, frame 625 lands on 10000 ms and is allowed, and frame 626
// throws.
int Tester::pumpAndSettle(Duration step, Duration timeout) {
  Duration end = _executor.now() + timeout;
  int frames = 0;
  do {
    pump(step);
    ++frames;
    if (_executor.now() > end) throw TestFailure("pumpAndSettle timed out: something keeps asking for frames");
  } while (_root->wantsFrames());
  return frames;
}

std::vector<Element*> Tester::findAll(const Finder& f) const {
  std::vector<Element*> out;
  _root->visitElements([&](Element& e) {
    if (f.matches(e)) out.push_back(&e);
  });
  return out;
}

Element& Tester::find(const Finder& f) const {
  auto all = findAll(f);
  if (all.empty()) throw TestFailure("nothing found for " + f.description());
  if (all.size() > 1) throw TestFailure(std::to_string(all.size()) + " elements found for " + f.description());
  return *all.front();
}

Rect Tester::rectOf(const Finder& f) const { return find(f).globalRect(); }

Offset Tester::centerOf(const Finder& f) const { return rectOf(f).center(); }

// Depth first, the matched element before its children. `done` is kept apart from `found` because
// an empty text also counts as found; without any text the result is empty.
std::string Tester::textOf(const Finder& f) const {
  std::string found;
  bool done = false;
  std::function<void(Element&)> visit = [&](Element& e) {
    if (done) return;
    if (auto* s = e.view().findableText()) {
      found = *s;
      done = true;
      return;
    }
    e.visitChildren(visit);
  };
  visit(find(f));
  return found;
}

namespace {
PointerEvent pointerEvent(PointerPhase phase, Offset at, int pointer, int buttons, Duration t) {
  PointerEvent e;
  e.phase = phase;
  e.x = at.x;
  e.y = at.y;
  e.pointer = pointer;
  e.buttons = buttons;
  e.timestamp = t;
  return e;
}
}  // namespace

// Runs the pending tasks but no frame and no time, so the caller decides with pump how long the
// press lasts.
void Tester::pointerDown(Offset at, int pointer, int buttons) {
  _root->pointer(pointerEvent(PointerPhase::Down, at, pointer, buttons, now()));
  _executor.runUntilIdle();
}

void Tester::pointerMove(Offset to, int pointer) {
  _root->pointer(pointerEvent(PointerPhase::Move, to, pointer, 1, now()));
  _executor.runUntilIdle();
}

void Tester::pointerUp(Offset at, int pointer) {
  _root->pointer(pointerEvent(PointerPhase::Up, at, pointer, 0, now()));
  _executor.runUntilIdle();
}

void Tester::tapAt(Offset at, int buttons) {
  pointerDown(at, 1, buttons);
  pump(milliseconds(50));
  pointerUp(at);
  pump();
}

void Tester::tap(const Finder& f) { tapAt(centerOf(f)); }

void Tester::doubleTap(const Finder& f) {
  // The centre is taken once, since the first tap may move or replace the element. The second
  // press comes 100 ms after the first: 50 ms held, 50 ms between.
  Offset at = centerOf(f);
  tapAt(at);
  pump(milliseconds(50));
  tapAt(at);
}

void Tester::longPress(const Finder& f, Duration hold) {
  Offset at = centerOf(f);
  pointerDown(at);
  pump(hold);
  pointerUp(at);
  pump();
}

void Tester::drag(const Finder& f, Offset by, int steps) { dragFrom(centerOf(f), by, steps); }

void Tester::dragFrom(Offset start, Offset by, int steps) {
  steps = std::max(1, steps);
  pointerDown(start);
  pump(milliseconds(16));
  for (int i = 1; i <= steps; ++i) {
    // Each position is computed from the start, so rounding does not add up: 80 pixels in 8 steps
    // gives moves at 10, 20 and so on to 80, where the release follows 16 ms later.
    pointerMove(start + by * (double(i) / steps));
    pump(milliseconds(16));
  }
  pointerUp(start + by);
  pump();
}

void Tester::hover(Offset at) {
  _root->pointer(pointerEvent(PointerPhase::Hover, at, 0, 0, now()));
  pump();
}

void Tester::scrollAt(Offset at, double dy, double dx) {
  PointerEvent e = pointerEvent(PointerPhase::Scroll, at, 0, 0, now());
  e.scrollDx = dx;
  e.scrollDy = dy;
  _root->pointer(e);
  pump();
}

bool Tester::sendKey(uint32_t keyval, KeyPhase phase, std::string character) {
  KeyEvent e;
  e.phase = phase;
  e.keyval = keyval;
  e.character = std::move(character);
  auto& f = _root->focus();
  // The flags describe the keyboard before this event is handled, so the press of Control itself
  // needs the second test to carry the flag.
  e.control = f.isControlPressed() || keyval == ui::keys::controlLeft.keyval;
  e.shift = f.isShiftPressed();
  e.alt = f.isAltPressed();
  e.meta = f.isMetaPressed();
  e.timestamp = now();
  bool used = _root->key(e);
  _executor.runUntilIdle();
  return used;
}

// The result tells whether the press was used; the release does not change it. While Control is
// held no text is committed, so a shortcut that nobody handles does not type its letter.
bool Tester::pressKey(uint32_t keyval, std::string character) {
  bool used = sendKey(keyval, KeyPhase::Down, character);
  // The input method turns an unused key with text into committed text.
  if (!used && !character.empty() && !_root->focus().isControlPressed()) {
    _root->text(character);
    _executor.runUntilIdle();
  }
  sendKey(keyval, KeyPhase::Up, character);
  pump();
  return used;
}

void Tester::typeText(const std::string& utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length of the character: 0xC3 starts two bytes, 0xE2 three. The text
    // has to be valid UTF-8, as a stray continuation byte would be taken for the start of four.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    std::string ch = utf8.substr(i, len);
    uint32_t keyval = len == 1 ? uint32_t(c) : 0x1000000u + uint32_t(c);
    pressKey(keyval, ch);
    i += len;
  }
}

void Tester::enterText(const Finder& field, const std::string& utf8) {
  tap(field);
  // Select everything and replace it.
  sendKey(ui::keys::controlLeft.keyval, KeyPhase::Down);
  sendKey('a', KeyPhase::Down, "a");
  sendKey('a', KeyPhase::Up, "a");
  // Control must be up before the typing below, or pressKey would commit no text.
  sendKey(ui::keys::controlLeft.keyval, KeyPhase::Up);
  pressKey(ui::keys::backspace.keyval);
  typeText(utf8);
}

}  // namespace engine::testing

namespace engine::testing {

gfx::Image Tester::renderImage() {
  ui::Size s = _root->viewSize();
  gfx::Image img = gfx::Image::create(int(s.width), int(s.height));
  {
    gfx::Canvas canvas(img);
    canvas.drawColor(gfx::Color::black(), gfx::BlendMode::src);
    // Pending changes are built and laid out first, so the picture is current without a pump. It
    // paints the whole tree into its own image and leaves the frame image alone; with no render
    // root the result stays black.
    _root->buildDirty();
    _root->layout();
    ui::PaintContext ctx{canvas};
    if (auto* r = _root->renderRoot()) r->paint(ctx, {0, 0});
  }
  return img;
}

bool Tester::screenshot(const std::string& path) { return renderImage().writePng(path); }

}  // namespace engine::testing
