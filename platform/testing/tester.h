#pragma once
// The headless test host: mounts a view at a size, pumps frames on a virtual
// clock, finds elements by control key, text or type, and drives taps, long
// presses, drags, hovers, wheel scrolls, keys and text input.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"
#include "platform/ui/element.h"
#include "platform/ui/ui_root.h"

namespace engine::testing {

using ui::Element;
using ui::Offset;
using ui::Rect;

struct TestFailure : std::runtime_error {
  explicit TestFailure(const std::string& what) : std::runtime_error(what) {}
};

// What to look for in the tree.
class Finder {
 public:
  Finder(std::string description, std::function<bool(const Element&)> match)
      : _description(std::move(description)), _match(std::move(match)) {}
  bool matches(const Element& e) const { return _match(e); }
  const std::string& description() const { return _description; }

 private:
  std::string _description;
  std::function<bool(const Element&)> _match;
};

namespace find {
// An element whose view carries this key.
Finder byKey(const std::string& key);
// A text view showing exactly this text.
Finder text(const std::string& text);
Finder textContaining(const std::string& part);
template <class T>
Finder byType() {
  return Finder(std::string("type ") + typeid(T).name(),
                [](const Element& e) { return typeid(e.view()) == typeid(T); });
}
}  // namespace find

class Tester {
 public:
  explicit Tester(ui::Size size = {1280, 720});
  ~Tester();
  Tester(const Tester&) = delete;
  Tester& operator=(const Tester&) = delete;

  VirtualExecutor& executor() { return _executor; }
  ui::UiRoot& root() { return *_root; }
  std::shared_ptr<ui::UiRoot> rootPtr() { return _root; }
  Duration now() const { return _executor.now(); }

  // Mounts the view (text in the pinned test fonts) and runs one frame.
  void mount(ui::V view);
  void resize(ui::Size size);
  // Moves the clock by `d` (timers fire on the way), then runs one frame.
  void pump(Duration d = Duration(0));
  // Frames every `step` until `total` has passed.
  void pumpFor(Duration total, Duration step = milliseconds(16));
  // Frames every `step` until `total` has passed, as a window's host runs
  // them: where the root offers a rest (`UiRoot::restFor`) the next frame
  // comes that much later, told as rested. Returns how many frames ran.
  int pumpResting(Duration total, Duration step = Duration(16667));
  // Frames until nothing wants another; returns how many ran. Throws after `timeout`.
  int pumpAndSettle(Duration step = milliseconds(16), Duration timeout = milliseconds(10000));

  // ---- finding
  std::vector<Element*> findAll(const Finder& f) const;
  bool exists(const Finder& f) const { return !findAll(f).empty(); }
  size_t count(const Finder& f) const { return findAll(f).size(); }
  // Exactly one match, else TestFailure.
  Element& find(const Finder& f) const;
  Rect rectOf(const Finder& f) const;
  Offset centerOf(const Finder& f) const;
  template <class S>
  S& stateOf(const Finder& f) const {
    auto* se = dynamic_cast<ui::StatefulElement*>(&find(f));
    S* s = se ? dynamic_cast<S*>(se->state()) : nullptr;
    if (!s) throw TestFailure("no state of the asked type at " + f.description());
    return *s;
  }
  // The first text shown at or under the matched element.
  std::string textOf(const Finder& f) const;

  // ---- pointer
  void pointerDown(Offset at, int pointer = 1, int buttons = 1);
  void pointerMove(Offset to, int pointer = 1);
  void pointerUp(Offset at, int pointer = 1);
  // Down and up at the centre of the element, then a frame.
  void tap(const Finder& f);
  void tapAt(Offset at, int buttons = 1);
  void doubleTap(const Finder& f);
  // Held 500 ms (or `hold`), then released.
  void longPress(const Finder& f, Duration hold = milliseconds(500));
  // Presses at the element's centre and moves by `by` in steps, then releases.
  void drag(const Finder& f, Offset by, int steps = 8);
  void dragFrom(Offset start, Offset by, int steps = 8);
  void hover(Offset at);
  void scrollAt(Offset at, double dy, double dx = 0);

  // ---- keyboard
  // One key event; returns whether the UI used it.
  bool sendKey(uint32_t keyval, KeyPhase phase = KeyPhase::Down, std::string character = {});
  // Down and up; a key that produces text and is not used goes to the text
  // input, as the window's input method does.
  bool pressKey(uint32_t keyval, std::string character = {});
  // Types each character through the key path.
  void typeText(const std::string& utf8);
  // Focuses the field (by tapping it), clears it and types the text.
  void enterText(const Finder& field, const std::string& utf8);

  // ---- pictures
  // Paints the current frame into an image of the view's size.
  gfx::Image renderImage();
  // Writes it as a PNG; false when the file cannot be written.
  bool screenshot(const std::string& path);
  // The image the frames painted into, changed areas only (as the window sees it).
  const gfx::Image& frameImage() const { return _frameImage; }
  // Whether the last frame painted anything, and how many frames did.
  bool lastFramePainted() const { return _lastFramePainted; }
  int framesPainted() const { return _framesPainted; }

 private:
  void frame();
  VirtualExecutor _executor;
  std::shared_ptr<ui::UiRoot> _root;
  Duration _lastFrame{-1};
  gfx::Image _frameImage;
  bool _lastFramePainted = false;
  int _framesPainted = 0;
};

}  // namespace engine::testing
