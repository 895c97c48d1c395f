#pragma once
// What floats over actors in world space, drawn after the actors: monster
// plates and bars beneath the lighting (night dims them like the bodies),
// and above it every other plate, bar, quest glyph, speech bubble and the
// floating damage numbers.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine2d/component.h"
#include "platform/gfx/geometry.h"

namespace engine::gfx {
class TextLayout;
}

namespace vorthune {

class CreatureManager;
class Creature;

// The speech bubbles of the chat state, by key: alive until their end time;
// a drawn bubble registers its hit area so that a tap can reach it.
class SpeechBubbles {
 public:
  struct Bubble {
    std::string text;
    double endTime = 0;  // seconds on the bubbles' clock
  };
  struct Hit {
    std::string key;
    engine::gfx::Rect worldRect;
  };
  SpeechBubbles();
  ~SpeechBubbles();
  void speak(const std::string& key, const std::string& text, double seconds);
  const Bubble* aliveBubble(const std::string& key) const;
  // The rectangle relative to the speaker's top-left, centred on x 8 with
  // its bottom at y -8.8, and the laid-out text (cached per bubble text).
  engine::gfx::Rect layoutBubble(const Bubble& b, const engine::gfx::TextLayout*& text);
  void beginBubbleHitFrame() { _hits.clear(); }
  void registerBubbleHit(const std::string& key, engine::e2d::Vector2 origin, const engine::gfx::Rect& layout);
  const Hit* hitAt(engine::e2d::Vector2 world) const;
  const std::vector<Hit>& hits() const { return _hits; }
  double now = 0;

 private:
  std::vector<std::pair<std::string, Bubble>> _bubbles;
  std::vector<std::pair<std::string, std::unique_ptr<engine::gfx::TextLayout>>> _layouts;
  std::vector<Hit> _hits;
};

// The name plates of one frame, in world space: a plate that would cover
// one placed before it goes up above it, so neighbours' names stay apart
// instead of running into one word.
class NameplateStack {
 public:
  void clear() { _placed.clear(); }
  // How far to lift the plate at `box`; the lifted box is kept.
  double place(const engine::gfx::Rect& box);

 private:
  std::vector<engine::gfx::Rect> _placed;
};

// The camera's visible world rectangle (none outside a game).
using HudViewRect = std::function<std::optional<engine::gfx::Rect>()>;

class MonsterHudUnderlay : public engine::e2d::Component {
 public:
  explicit MonsterHudUnderlay(CreatureManager& creatures) : Component(99), _creatures(creatures) {}
  HudViewRect viewRect;
  void render(engine::gfx::Canvas& canvas) override;
  int64_t lastDrawn() const { return _drawn; }

 private:
  CreatureManager& _creatures;
  std::vector<Creature*> _scratch;
  NameplateStack _plates;
  int64_t _drawn = 0;
};

class CreatureHudOverlay : public engine::e2d::Component {
 public:
  static constexpr double kForgeX = 1456, kForgeY = 1518;
  CreatureHudOverlay(CreatureManager& creatures, SpeechBubbles* bubbles)
      : Component(106), _creatures(creatures), _bubbles(bubbles) {}

  HudViewRect viewRect;
  // The quest lookups (mandatory offers for the local player, a pending
  // forge quest); asked at most twice a second.
  std::function<std::set<std::string>()> questNpcIdsLookup;
  std::function<bool()> forgeQuestPendingLookup;
  // The NPC ids with the holy forge capability (computed once).
  std::function<std::set<std::string>()> forgeNpcIdsLookup;
  // The floor of the holy forge: the catalogue's city floor unless set.
  std::optional<int64_t> cityFloorId;

  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  bool _shouldDrawCreature(const Creature& c) const;
  bool _shouldDrawDamage(const Creature& c) const;
  void _renderQuestGlyph(engine::gfx::Canvas& canvas, const std::string& npcId) const;
  void _renderHolyForgeGlyph(engine::gfx::Canvas& canvas, const std::optional<engine::gfx::Rect>& padded) const;
  void _renderSpeechBubble(engine::gfx::Canvas& canvas, const std::string& key, const SpeechBubbles::Bubble* bubble,
                           engine::e2d::Vector2 origin);

  double clock() const { return _clock; }
  const std::set<std::string>& questNpcIds() const { return _questNpcIds; }
  bool forgeQuestPending() const { return _forgePending; }
  int64_t refreshCount() const { return _refreshes; }

 private:
  const std::set<std::string>& forgeNpcIds() const;
  CreatureManager& _creatures;
  SpeechBubbles* _bubbles;
  NameplateStack _plates;
  double _clock = 0, _countdown = 0;
  std::set<std::string> _questNpcIds;
  bool _forgePending = false;
  int64_t _refreshes = 0;
  std::vector<Creature*> _scratch;
};

// The view grown by 64 pixels on each side.
std::optional<engine::gfx::Rect> hudPaddedView(const HudViewRect& view);

}  // namespace vorthune
