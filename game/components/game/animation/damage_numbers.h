#pragma once
// The floating figures of damage taken and hit points healed. Each number
// rises 21 px and fades over 2 s; one that arrives while earlier ones are
// fresh stacks 6.3 px above them. Numbers are plain values in a creature's
// list (the creature advances them, the creature HUD draws them); when a
// creature dies its numbers finish at its last spot in a detached group.
// A number draws one baked label image (outlined italic text with a
// vertical gradient) out of a small least-recently-used cache.
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "imports/item_services.h"
#include "platform/engine2d/vector2.h"
#include "platform/gfx/color.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"

namespace engine::gfx {
class Canvas;
struct Paint;
struct TextStyle;
}  // namespace engine::gfx

namespace vorthune {

class SnappedBatch;

struct DamageNumberParts {
  std::string value;   // the digits with their sign
  std::string suffix;  // "", "K" or "M"
  std::string text() const { return value + suffix; }
  bool operator==(const DamageNumberParts&) const = default;
};
DamageNumberParts damageNumberParts(int64_t value);

// The colour of a number: the override, else gold for a crit, else the element's.
engine::gfx::Color damageNumberColor(DamageElement element, bool crit, std::optional<engine::gfx::Color> colorOverride);

class DamageAnimation {
 public:
  static constexpr double kLifetime = 2;
  static constexpr double kBaseFontSize = 6.3;
  static constexpr double kRise = 21;

  DamageAnimation(int64_t amount, int64_t stackIndex, DamageElement element = DamageElement::physical,
                  std::optional<engine::gfx::Color> colorOverride = std::nullopt, std::string prefix = "",
                  bool crit = false);

  void animateFrame(double dt);

  int64_t amount() const { return _amount; }
  int64_t stackIndex() const { return _stackIndex; }
  DamageElement element() const { return _element; }
  const std::string& prefix() const { return _prefix; }
  bool crit() const { return _crit; }
  engine::gfx::Color color() const { return _color; }
  double elapsed() const { return _elapsed; }
  double age() const { return _elapsed; }
  double startY() const { return _startY; }
  bool finished() const { return done; }
  // Unique per number: the mana split of a hit removes exactly its own number.
  uint64_t id() const { return _id; }
  // What the label shows and its font size (fixed at construction).
  const std::string& labelText() const { return _text; }
  double fontSize() const { return _fontSize; }

  // Relative to the HUD origin of the owner (its top-left, raised by its lift).
  engine::e2d::Vector2 position;
  bool done = false;
  int64_t alpha = 255;

 private:
  int64_t _amount, _stackIndex;
  DamageElement _element;
  std::string _prefix;
  bool _crit;
  engine::gfx::Color _color;
  double _startY;
  double _elapsed = 0;
  uint64_t _id;
  std::string _text;
  double _fontSize;
};

using DamageAnimations = std::vector<DamageAnimation>;

// How many numbers of a list are not done and at most 0.15 s old.
int64_t damageStackIndex(const DamageAnimations& list);
// With a batch the labels laid one to one wait in it (a crowd's numbers).
void renderDamageAnimations(engine::gfx::Canvas& canvas, const DamageAnimations& list, SnappedBatch* batch = nullptr);
// Advances every number by dt, then drops the done ones.
void tickDamageAnimations(DamageAnimations& list, double dt);
// Removes the number with this id, if it is still in the list.
bool removeDamageNumber(DamageAnimations& list, uint64_t id);

// The colour moved 25 % toward white, the colour, the colour 20 % toward black.
std::vector<engine::gfx::Color> damageHudGradientColors(engine::gfx::Color c);
engine::gfx::TextStyle damageHudTextStyle(const engine::gfx::Paint& paint, double fontSize);

struct DamageLabelImage {
  engine::gfx::Image image;
  engine::gfx::Size size;  // logical size at device scale 1
  // The inked part with two clear pixels around it, and where it sits in
  // `image`; none when the ink comes that close to the edge.
  engine::gfx::Image ink;
  engine::gfx::IRect inkBox;
};

class DamageLabelCache {
 public:
  static constexpr size_t kCapacity = 256;
  static DamageLabelCache& instance();

  const DamageLabelImage& label(engine::gfx::Color color, bool crit, const std::string& text, double fontSize,
                                double deviceScale);
  // The canvas' x-axis scale times the first view's pixel ratio, rounded up
  // to a quarter, at least 0.25.
  static double deviceScale(const engine::gfx::Canvas& canvas);
  static DamageLabelImage _bake(const std::string& text, engine::gfx::Color color, bool crit, double fontSize,
                                double deviceScale);
  // The pixel ratio of the first view (1 when there is none); the host sets it.
  static double& firstViewPixelRatio();

  size_t size() const { return _order.size(); }
  int64_t bakes() const { return _bakes; }
  bool contains(engine::gfx::Color color, bool crit, const std::string& text, double fontSize, double s) const;
  void clear();

 private:
  struct Key {
    std::string text;
    uint32_t color;
    double fontSize;
    bool crit;
    double scale;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  using Order = std::list<std::pair<Key, DamageLabelImage>>;
  Order _order;  // least recently used first
  std::unordered_map<Key, Order::iterator, KeyHash> _index;
  int64_t _bakes = 0;
};

// Numbers left behind by a creature whose death began, finishing at its
// last HUD origin.
struct DetachedDamageHud {
  engine::e2d::Vector2 position;
  double lift = 0;
  DamageAnimations numbers;

  DetachedDamageHud() = default;
  DetachedDamageHud(DamageAnimations numbers, engine::e2d::Vector2 position, double lift = 0)
      : position(position), lift(lift), numbers(std::move(numbers)) {}
  // A copy of the list goes to the group; the creature's list is emptied.
  static DetachedDamageHud takeFrom(engine::e2d::Vector2 position, DamageAnimations& list, double lift);
  bool done() const { return numbers.empty(); }
  void tick(double dt) { tickDamageAnimations(numbers, dt); }
};

}  // namespace vorthune
