#pragma once
// What floats over actors in world space, drawn after the actors: monster
// plates and bars beneath the lighting (night dims them like the bodies),
// and above it every other plate, bar, quest glyph, speech bubble and the
// floating damage numbers.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/game/creatures/snapped_raster.h"
#include "platform/engine2d/component.h"
#include "platform/gfx/geometry.h"

namespace engine::gfx {
class TextLayout;
}

namespace vorthune {

class CreatureManager;
class Creature;

// The speech bubbles of the chat state, by key: alive for 4 s from their
// making; a drawn bubble registers its hit area so that a tap can expand a
// cut-off bubble or dismiss it.
class SpeechBubbles {
 public:
  struct Bubble {
    std::string text;
    double endTime = 0;  // seconds on the bubbles' clock
    bool expanded = false;
  };
  struct Layout {
    engine::gfx::Rect rect;  // relative to the speaker's anchor
    bool truncated = false;
    const engine::gfx::TextLayout* text = nullptr;
    // The drawn bubble, kept with its layout: a frame copies it rather than
    // stroking the box and the glyphs again.
    SnappedRaster* raster = nullptr;
  };
  struct Hit {
    std::string key;
    engine::gfx::Rect worldRect;
    bool truncated = false;
  };
  static constexpr double kFontSize = 3.6;
  static constexpr int kFoldedLines = 4;
  static constexpr double kFoldedWidth = 102.4, kExpandedWidth = 384;
  static constexpr size_t kCachedLayouts = 128;

  SpeechBubbles();
  ~SpeechBubbles();
  // Seconds of the bubbles' clock; none: a steady clock of the process.
  std::function<double()> clock;
  double now() const;
  // The key's bubble, replacing what it had.
  void speak(const std::string& key, const std::string& text, double seconds);
  const Bubble* aliveBubble(const std::string& key) const;
  // At most 4 lines within 102.4 (an expanded one: all within 384), the box
  // 4 wider and 3 taller, centred over a 16-pixel speaker, its bottom at
  // -8.8. Layouts are kept by (text, expanded), so a frame lays out none
  // that an earlier frame did.
  Layout layoutBubble(const Bubble& b);
  void beginBubbleHitFrame() { _hits.clear(); }
  void registerBubbleHit(const std::string& key, engine::e2d::Vector2 origin, const Layout& layout);
  // The first bubble drawn this frame under the point.
  const Hit* hitAt(engine::e2d::Vector2 world) const;
  // A tap on the key's bubble: a cut-off one opens, any other goes away.
  // False when it has no live bubble (the tap goes on to the world).
  bool handleBubbleTap(const std::string& key);
  const std::vector<Hit>& hits() const { return _hits; }

 private:
  struct Cached {
    std::string text;
    bool expanded;
    std::unique_ptr<engine::gfx::TextLayout> layout;
    bool truncated;
    std::unique_ptr<SnappedRaster> raster = std::make_unique<SnappedRaster>();
  };
  std::vector<std::pair<std::string, Bubble>> _bubbles;
  std::deque<Cached> _layouts;
  std::vector<Hit> _hits;
};

// A figure the creature manager does not hold whose name plate keeps apart
// from the creatures' (another player's, online): where it stands, whether
// it shows a plate this frame, the plate's box from where it stands, and
// how it paints the plate (and the bar under it) lifted.
class PlatedFigure {
 public:
  virtual ~PlatedFigure() = default;
  virtual engine::e2d::Vector2 plateAnchor() const = 0;
  virtual bool showsPlate() const = 0;
  virtual engine::gfx::Rect plateBox() = 0;
  virtual void renderPlate(engine::gfx::Canvas& canvas, double lift) = 0;
  // The key of the chat bubble over the figure (a player's actor id); none
  // for a figure that never speaks.
  virtual std::optional<std::string> bubbleKey() const { return std::nullopt; }
};

// The name plates of one frame, in world space: a plate that would cover
// or touch one placed before it goes up above it, so neighbours' names stay
// apart instead of running into one word. The plates placed so far are kept
// by cell of a small wrapping grid, so a plate is tested only against its
// neighbours, and the grid keeps its memory from frame to frame.
class NameplateStack {
 public:
  // The clear space kept around a plate: wider than a space between two
  // words, taller than the outline the glyphs carry.
  static constexpr double kGapX = 2.0, kGapY = 1.2;
  // Rows a plate may climb over a crowd; past that it stays where it got.
  static constexpr int kMaxLifts = 8;

  NameplateStack();
  void clear();
  // Starts a frame with the plates another layer placed in it, so names of
  // two layers (monsters under, the hero and NPCs over) keep apart too.
  void startFrom(const NameplateStack& other);
  // How far to lift the plate at `box`; the lifted box is kept.
  double place(const engine::gfx::Rect& box);
  // The plates placed so far this frame, lifted.
  const std::vector<engine::gfx::Rect>& placed() const { return _placed; }

 private:
  static constexpr int kColumns = 16, kRows = 64;
  static constexpr double kCellWidth = 32, kCellHeight = 8;
  void index(uint32_t plate);
  // The lift that clears every kept plate `at` (lifted by `lift`) comes too
  // close to; `lift` itself when none.
  double clearing(const engine::gfx::Rect& box, double lift) const;
  template <typename F>
  static void forCells(const engine::gfx::Rect& r, F&& f);

  std::vector<engine::gfx::Rect> _placed;
  std::vector<std::vector<uint32_t>> _cells;
  std::vector<uint32_t> _used;  // the cells holding plates this frame
};

// What the plates and glyphs read of the world beyond the creatures. The
// solo world answers in every way the game runs (`SoloWorld::HudSite`,
// solo_world_managers.cpp); a test answers with its fake.
class CreatureHudWorld {
 public:
  virtual ~CreatureHudWorld() = default;
  // The camera's visible world rectangle (none outside a game: all draw).
  virtual std::optional<engine::gfx::Rect> viewRect() const = 0;
  // The givers with a main-line quest on offer to the hero, and whether a
  // forge quest waits; asked at most twice a second, with a hero only.
  virtual std::set<std::string> questOfferNpcIds() const = 0;
  virtual bool forgeQuestPending() const = 0;
  // The NPC ids with the holy forge capability (asked once).
  virtual std::set<std::string> forgeNpcIds() const = 0;
  // The other figures whose plates keep apart from the creatures' (the
  // other players online), added to the list each frame.
  virtual void otherFigures(std::vector<PlatedFigure*>& out) const = 0;
};

class MonsterHudUnderlay : public engine::e2d::Component {
 public:
  MonsterHudUnderlay(CreatureManager& creatures, const CreatureHudWorld& world)
      : Component(99), _creatures(creatures), _world(world) {}
  void render(engine::gfx::Canvas& canvas) override;
  int64_t lastDrawn() const { return _drawn; }
  const NameplateStack& plates() const { return _plates; }

 private:
  CreatureManager& _creatures;
  const CreatureHudWorld& _world;
  std::vector<Creature*> _scratch;
  NameplateStack _plates;
  SnappedBatch _batch;
  int64_t _drawn = 0;
};

class CreatureHudOverlay : public engine::e2d::Component {
 public:
  static constexpr double kForgeX = 1456, kForgeY = 1518;
  CreatureHudOverlay(CreatureManager& creatures, SpeechBubbles* bubbles, const CreatureHudWorld& world)
      : Component(106), _creatures(creatures), _bubbles(bubbles), _world(world) {}

  // The floor of the holy forge: the catalogue's city floor unless set.
  std::optional<int64_t> cityFloorId;
  // The monsters' plates of the same frame (drawn before this layer): the
  // hero's and NPCs' plates lift clear of them. None: only this layer's.
  const MonsterHudUnderlay* monsterPlates = nullptr;

  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  bool _shouldDrawCreature(const Creature& c) const;
  bool _shouldDrawDamage(const Creature& c) const;
  void _renderQuestGlyph(engine::gfx::Canvas& canvas, const std::string& npcId) const;
  void _renderHolyForgeGlyph(engine::gfx::Canvas& canvas, const std::optional<engine::gfx::Rect>& padded) const;
  void _renderSpeechBubble(engine::gfx::Canvas& canvas, const std::string& key, const SpeechBubbles::Bubble* bubble,
                           engine::e2d::Vector2 origin);
  // "local" for the hero, an NPC's bubble key, a remote player's actor id.
  std::optional<std::string> bubbleKeyOf(const Creature& c) const;

  double clock() const { return _clock; }
  const std::set<std::string>& questNpcIds() const { return _questNpcIds; }
  bool forgeQuestPending() const { return _forgePending; }
  // The keepers of the holy forges, asked once.
  const std::set<std::string>& forgeNpcIds() const;
  int64_t refreshCount() const { return _refreshes; }
  // The plates of the last frame drawn, lifted.
  const NameplateStack& plates() const { return _plates; }

 private:
  CreatureManager& _creatures;
  SpeechBubbles* _bubbles;
  const CreatureHudWorld& _world;
  mutable std::optional<std::set<std::string>> _forgeNpcIds;
  NameplateStack _plates;
  // One frame's plated figures and creatures, lowest first.
  struct Plated {
    Creature* creature = nullptr;
    PlatedFigure* figure = nullptr;
    engine::e2d::Vector2 at;
  };
  std::vector<PlatedFigure*> _figures;
  std::vector<Plated> _order;
  // The frame's speech bubbles, drawn after every plate so that no name
  // covers a line being said; the first `_bubbleCount` are this frame's
  // (the rest keep their texts' room for the next).
  struct PendingBubble {
    std::string key;
    const SpeechBubbles::Bubble* bubble = nullptr;
    engine::e2d::Vector2 at;
  };
  std::vector<PendingBubble> _pendingBubbles;
  size_t _bubbleCount = 0;
  void _queueBubble(const std::string& key, engine::e2d::Vector2 at);
  double _clock = 0, _countdown = 0;
  std::set<std::string> _questNpcIds;
  bool _forgePending = false;
  int64_t _refreshes = 0;
  std::vector<Creature*> _scratch;
  SnappedBatch _batch;
};

// The world's view grown by 64 pixels on each side.
std::optional<engine::gfx::Rect> hudPaddedView(const CreatureHudWorld& world);

}  // namespace vorthune
