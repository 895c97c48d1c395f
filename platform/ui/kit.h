#pragma once
// The control kit on top of the boxes: filled, outlined, text and icon
// buttons (disabled, busy), switch, slider with divisions, progress bar,
// spinner, tabs and the text field.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/editable_text.h"
#include "platform/ui/focus.h"
#include "platform/ui/gestures.h"
#include "platform/ui/theme.h"

namespace engine::ui {

enum class ButtonKind { filled, outlined, text, icon };

struct ButtonOptions {
  ButtonKind kind = ButtonKind::filled;
  std::string label;
  std::string icon;  // icon name, may be empty
  double iconSize = 18;
  std::function<void()> onPressed;  // null: disabled
  bool busy = false;                // shows a spinner and ignores presses
  std::optional<Color> color;       // fill (filled) or border and text (outlined, text)
  std::optional<Color> foreground;  // text on a filled button
  std::optional<double> minHeight;  // the theme's when unset (icon buttons: 40)
  bool expand = false;              // take the full width given
  std::string tooltip;
  std::string semanticLabel;        // what finders read on an icon button
  TextStyle textStyle;
};

class Button : public StatefulView {
 public:
  explicit Button(ButtonOptions o) : options(std::move(o)) {}
  ButtonOptions options;
  // A label is found through its text; an icon button by its label for the blind.
  const std::string* findableText() const override {
    return options.label.empty() && !options.semanticLabel.empty() ? &options.semanticLabel : nullptr;
  }
  bool enabled() const { return options.onPressed && !options.busy; }
  std::unique_ptr<ViewStateBase> createState() const override;
};

V button(ButtonOptions o);

// A ring drawn just outside the child, the sign of keyboard focus.
V focusRing(V child, bool visible, double radius, Color color);

// Any element as a control the keyboard reaches: it takes the focus with Tab,
// shows the ring, and Enter or Space press it like a tap. Taps go to onTap.
class TapTarget : public StatefulView {
 public:
  TapTarget(V c, std::function<void()> f) : child(std::move(c)), onTap(std::move(f)) {}
  V child;
  std::function<void()> onTap;  // null: not a control
  double radius = 6;
  bool autofocus = false;
  // Keys the target handles before Enter and Space (arrows in a menu).
  std::function<KeyEventResult(const KeyEvent&)> onKey;
  std::unique_ptr<ViewStateBase> createState() const override;
};
inline V tapTarget(V child, std::function<void()> onTap, double radius = 6) {
  auto t = make<TapTarget>(std::move(child), std::move(onTap));
  t->radius = radius;
  return t;
}
// Every key while the element lives, whatever holds the focus: `onKey`
// returns true to stop the key there (the most recently added handler is
// asked first). The view's latest `onKey` is asked.
V globalKeys(std::function<bool(const KeyEvent&)> onKey, V child);
// Whether a key event presses a focused control.
bool isActivationKey(const KeyEvent& e);
V filledButton(std::string label, std::function<void()> onPressed, ButtonOptions o = {});
V outlinedButton(std::string label, std::function<void()> onPressed, ButtonOptions o = {});
V textButton(std::string label, std::function<void()> onPressed, ButtonOptions o = {});
V iconButton(std::string icon, std::function<void()> onPressed, ButtonOptions o = {});

// ---------------------------------------------------------------- toggles and values

class Switch : public StatelessView {
 public:
  Switch(bool v, std::function<void(bool)> f) : value(v), onChanged(std::move(f)) {}
  bool value;
  std::function<void(bool)> onChanged;  // null: disabled
  V build(BuildContext& c) const override;
};
inline V toggle(bool value, std::function<void(bool)> onChanged) { return make<Switch>(value, std::move(onChanged)); }

struct SliderOptions {
  double min = 0, max = 1;
  int divisions = 0;  // above 0: the value snaps to min + k * (max - min) / divisions
  std::function<void(double)> onChanged;     // every new position while dragging
  std::function<void(double)> onChangeEnd;   // once, when the drag or tap ends
  std::string label;                          // value label shown while dragged
  double width = NAN;
};

class Slider : public StatefulView {
 public:
  Slider(double v, SliderOptions o) : value(v), options(std::move(o)) {}
  double value;
  SliderOptions options;
  // The value for a position 0..1 along the track, snapped to the divisions.
  double valueAt(double fraction) const;
  std::unique_ptr<ViewStateBase> createState() const override;
};
inline V slider(double value, SliderOptions o) { return make<Slider>(value, std::move(o)); }

// Determinate when value is set (0..1), else an endless sweep.
V progressBar(std::optional<double> value, double height = 6, std::optional<Color> color = {});
class Spinner : public StatefulView {
 public:
  explicit Spinner(double s = 24, std::optional<Color> c = {}) : size(s), color(c) {}
  double size;
  std::optional<Color> color;
  std::unique_ptr<ViewStateBase> createState() const override;
};
inline V spinner(double size = 24, std::optional<Color> color = {}) { return make<Spinner>(size, color); }

// A row of chips; `keyPrefix` + the tab's id is each chip's control key.
struct TabItem {
  std::string id;
  std::string label;
  std::string icon;
};
V tabs(std::vector<TabItem> items, const std::string& selected, std::function<void(const std::string&)> onSelected,
       const std::string& keyPrefix = "tab-");

// ---------------------------------------------------------------- text field

struct TextFieldOptions : EditableOptions {
  std::string label;  // above the field
  bool showCounter = false;
};

class TextField : public StatelessView {
 public:
  TextField(TextEditingController* c, TextFieldOptions o, FocusNode* f = nullptr)
      : controller(c), focusNode(f), options(std::move(o)) {}
  TextEditingController* controller;
  FocusNode* focusNode;
  TextFieldOptions options;
  V build(BuildContext& c) const override;
};
inline V textField(TextEditingController* controller, TextFieldOptions o = {}, FocusNode* focus = nullptr) {
  return make<TextField>(controller, std::move(o), focus);
}

// A picture that says what it shows only by its look (a ring of runes, a
// gauge) named for the blind: finders read `label`, and `value` says how
// much of it there is ("3 of 8").
class Semantics : public StatelessView {
 public:
  Semantics(std::string l, std::string v, V c) : label(std::move(l)), value(std::move(v)), child(std::move(c)) {}
  std::string label;
  std::string value;
  V child;
  const std::string* findableText() const override { return &label; }
  V build(BuildContext&) const override { return child; }
};
inline V semantics(std::string label, std::string value, V child) {
  return make<Semantics>(std::move(label), std::move(value), std::move(child));
}

}  // namespace engine::ui
