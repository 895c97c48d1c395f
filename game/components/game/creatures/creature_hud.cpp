/*
 * Lays out and paints what floats over actors, in two render passes that share one way of working.
 * Each pass takes its candidates from the creature manager, orders them lowest on screen first and
 * asks a NameplateStack how far each plate must rise, so drawing order decides who climbs over
 * whom. The overlay starts its stack from the underlay's plates when it is given them, so the
 * underlay has to render earlier in the same frame. Speech bubbles are queued while plates are
 * drawn and painted afterwards; each painted bubble leaves a hit rectangle that serves taps until
 * the next overlay render clears the list.
 */
#include "components/game/creatures/creature_hud.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/creatures/quest_head_marker.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/text.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

// ---- speech bubbles ---------------------------------------------------------------------

SpeechBubbles::SpeechBubbles() = default;
SpeechBubbles::~SpeechBubbles() = default;

double SpeechBubbles::now() const {
  if (clock) return clock();
  // Set at the first call, so without a clock of their own all bubble sets count from one shared
  // zero.
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SpeechBubbles::speak(const std::string& key, const std::string& text, double seconds) {
  // The end is an absolute time: spoken at 10 for 4 seconds, the bubble ends at 14. A new line
  // always starts folded, even if the one it replaces was expanded.
  const Bubble fresh{text, now() + seconds, false};
  for (auto& [k, b] : _bubbles)
    if (k == key) {
      b = fresh;
      return;
    }
  // Growing the list can move its bubbles, so a pointer from aliveBubble() must not be held across
  // a call to speak().
  _bubbles.push_back({key, fresh});
}

const SpeechBubbles::Bubble* SpeechBubbles::aliveBubble(const std::string& key) const {
  // At exactly endTime the bubble counts as gone. An expired entry stays in the list, unseen,
  // until its key speaks again.
  for (const auto& [k, b] : _bubbles)
    if (k == key) return now() < b.endTime ? &b : nullptr;
  return nullptr;
}

SpeechBubbles::Layout SpeechBubbles::layoutBubble(const Bubble& b) {
  Cached* found = nullptr;
  for (auto& c : _layouts)
    if (c.expanded == b.expanded && c.text == b.text) found = &c;
  if (!found) {
    engine::gfx::TextStyle style;
    style.fontSize = kFontSize;
    style.height = 1.1;
    style.color = Color(0xFF2A1E14);
    engine::gfx::ParagraphStyle para;
    if (!b.expanded) {
      para.maxLines = kFoldedLines;
      para.ellipsis = "\u2026";
    }
    auto layout = std::make_unique<engine::gfx::TextLayout>(b.text, style, para);
    layout->layout(b.expanded ? kExpandedWidth : kFoldedWidth);
    // Only a folded layout can be truncated; an expanded one therefore reports false, and the next
    // tap dismisses it.
    const bool truncated = !b.expanded && (layout->didExceedMaxLines() || layout->isEllipsized());
    // The oldest layout made goes first, however recently it was used. A Layout handed out earlier
    // may point into the dropped entry, so it has to be used before the next one is asked for.
    if (_layouts.size() >= kCachedLayouts) _layouts.pop_front();
    _layouts.push_back({b.text, b.expanded, std::move(layout), truncated});
    found = &_layouts.back();
  }
  const engine::gfx::TextLayout& text = *found->layout;
  const double w = text.longestLine() + 4, h = text.height() + 3;
  // Text 40 wide and 4 high gives a box 44 by 7: left is (16 - 44) / 2 = -14, top is -8.8 - 7 =
  // -15.8, and the bottom lands on -8.8 whatever the height.
  return {Rect::fromLTWH((16 - w) / 2, -8.8 - h, w, h), found->truncated, &text, found->raster.get()};
}

void SpeechBubbles::registerBubbleHit(const std::string& key, Vector2 origin, const Layout& layout) {
  _hits.push_back({key, layout.rect.shift({origin.x, origin.y}), layout.truncated});
}

const SpeechBubbles::Hit* SpeechBubbles::hitAt(Vector2 world) const {
  for (const Hit& h : _hits) {
    const Rect& r = h.worldRect;
    // Right and bottom edges are outside, so a point on the line between two touching boxes
    // belongs to one of them only. The returned pointer is good until the hit list next changes.
    if (world.x >= r.left && world.x < r.right && world.y >= r.top && world.y < r.bottom) return &h;
  }
  return nullptr;
}

bool SpeechBubbles::handleBubbleTap(const std::string& key) {
  if (!aliveBubble(key)) return false;
  // A live bubble that was not drawn this frame has no hit and stays "not truncated", so the tap
  // dismisses it.
  bool truncated = false;
  for (const Hit& h : _hits)
    if (h.key == key) truncated = h.truncated;
  for (auto it = _bubbles.begin(); it != _bubbles.end(); ++it) {
    if (it->first != key) continue;
    if (it->second.expanded || !truncated) {
      // The erase invalidates `it`; the break below leaves the loop before it would be advanced.
      _bubbles.erase(it);
    } else {
      it->second.expanded = true;  // its life is not extended
    }
    break;
  }
  return true;
}

// ---- shared -----------------------------------------------------------------------------

NameplateStack::NameplateStack() : _cells(size_t(kColumns * kRows)) {
  // Room for a few plates in every cell up front: a crowd walking into
  // cells it never used does not make the frame allocate.
  for (auto& c : _cells) c.reserve(4);
  // A cell enters this list at most once a frame, so the reserved room is never outgrown.
  _used.reserve(_cells.size());
}

void NameplateStack::clear() {
  // Only the cells touched this frame are emptied, not all 1024, and each keeps its capacity.
  for (uint32_t c : _used) _cells[c].clear();
  _used.clear();
  _placed.clear();
}

void NameplateStack::startFrom(const NameplateStack& other) {
  // Clearing comes first, so `other` must be a different stack; the cells are then rebuilt from
  // the copied boxes.
  clear();
  _placed.assign(other._placed.begin(), other._placed.end());
  for (uint32_t i = 0; i < _placed.size(); ++i) index(i);
}

template <typename F>
void NameplateStack::forCells(const Rect& r, F&& f) {
  // The grid wraps: plates a grid's breadth apart share cells, which costs
  // a test, never a wrong answer.
  const auto wrap = [](int64_t k, int n) {
    // The remainder keeps the sign of k: with 16 columns, k = -1 gives -1, which becomes column
    // 15.
    k %= n;
    return uint32_t(k < 0 ? k + n : k);
  };
  // Floor, not a plain cast, keeps negative coordinates in their own cell: x from -10 to 40 covers
  // columns -1 to 1, wrapped to 15, 0 and 1.
  const int64_t x0 = int64_t(std::floor(r.left / kCellWidth)), x1 = int64_t(std::floor(r.right / kCellWidth));
  const int64_t y0 = int64_t(std::floor(r.top / kCellHeight)), y1 = int64_t(std::floor(r.bottom / kCellHeight));
  // The spans stop at the grid's size, so a box larger than the grid visits each cell once instead
  // of going round again.
  for (int64_t y = y0; y <= y1 && y < y0 + kRows; ++y)
    for (int64_t x = x0; x <= x1 && x < x0 + kColumns; ++x) f(wrap(x, kColumns) + kColumns * wrap(y, kRows));
}

void NameplateStack::index(uint32_t plate) {
  forCells(_placed[plate], [&](uint32_t c) {
    std::vector<uint32_t>& cell = _cells[c];
    // Noted before the push, while the cell still reads as empty; otherwise clear() would never
    // learn of it.
    if (cell.empty()) _used.push_back(c);
    if (cell.empty() || cell.back() != plate) cell.push_back(plate);
  });
}

double NameplateStack::clearing(const Rect& box, double lift) const {
  const Rect at = box.shift({0, -lift});
  const Rect near = Rect::fromLTRB(at.left - kGapX, at.top - kGapY, at.right + kGapX, at.bottom + kGapY);
  double next = lift;
  forCells(near, [&](uint32_t c) {
    // The needed lift is measured from the unlifted box. With its bottom at 106 and a kept plate's
    // top at 98, it is 106 - 98 + 1.2 = 9.2, which puts the bottom at 96.8, one gap above that
    // plate.
    for (uint32_t i : _cells[c])
      if (_placed[i].overlaps(near)) next = std::max(next, box.bottom - _placed[i].top + kGapY);
  });
  return next;
}

double NameplateStack::place(const Rect& box) {
  double lift = 0;
  // Each step climbs over every plate in the way at once; a few suffice for
  // a crowd, and a plate is never sent off the top of a packed square.
  for (int step = 0; step < kMaxLifts; ++step) {
    const double next = clearing(box, lift);
    // Exact comparison works here because clearing() hands back `lift` itself, untouched, when
    // nothing is in the way.
    if (next == lift) break;
    lift = next;
  }
  // Later plates are tested against the lifted box, so a plate that climbed also pushes those
  // placed after it.
  _placed.push_back(box.shift({0, -lift}));
  index(uint32_t(_placed.size() - 1));
  return lift;
}

namespace {
// Lower creatures first: the one nearer the viewer keeps its plate on its
// head and the one behind it lifts. Ties go left to right.
void lowestFirst(std::vector<Creature*>& v) {
  std::stable_sort(v.begin(), v.end(), [](const Creature* a, const Creature* b) {
    return a->position.y != b->position.y ? a->position.y > b->position.y : a->position.x < b->position.x;
  });
}

void renderStackedName(engine::gfx::Canvas& canvas, Creature& c, NameplateStack& plates,
                       SnappedBatch* batch = nullptr) {
  const Rect box = c.nameplateBox();
  // The stack works in world space while the creature's boxes start from its position, hence the
  // shift. The lift is a plain distance and needs no converting back, but the canvas must already
  // be translated to the creature.
  c.renderCreatureName(canvas, box, plates.place(c.nameplateStackBox(box).shift({c.position.x, c.position.y})), batch);
}
}  // namespace

std::optional<Rect> hudPaddedView(const CreatureHudWorld& world) {
  auto r = world.viewRect();
  // No view means no culling: the helpers below then accept every creature.
  if (!r) return std::nullopt;
  return Rect::fromLTRB(r->left - 64, r->top - 64, r->right + 64, r->bottom + 64);
}

namespace {
bool hudBoxOverlaps(const Creature& c, const std::optional<Rect>& padded) {
  if (!padded) return true;
  // Only the body's box is tested. The 64-pixel margin of the padded view lets a plate show while
  // its owner stands just outside the screen.
  return c.position.x + c.size.x > padded->left && c.position.x < padded->right && c.position.y + c.size.y > padded->top &&
         c.position.y < padded->bottom;
}

void hudCandidates(const CreatureManager& m, const std::optional<Rect>& padded, std::vector<Creature*>& out) {
  out.clear();
  if (padded) {
    // The list holds borrowed pointers, good only while the manager's members stay as they are.
    m.spatialIndex().queryInto(*padded, out);
    return;
  }
  for (const auto& c : m.members()) out.push_back(c.get());
}

bool shownOnViewedFloor(const CreatureManager& m, const Creature& c) {
  const auto viewed = m.viewedFloor();
  if (!viewed) return true;
  const auto f = c.simulationFloorId();
  // A creature without a known floor is shown on whichever floor is viewed.
  return !f || *f == *viewed;
}
}  // namespace

// ---- underlay ---------------------------------------------------------------------------

void MonsterHudUnderlay::render(Canvas& canvas) {
  _drawn = 0;
  _plates.clear();
  const auto padded = hudPaddedView(_world);
  hudCandidates(_creatures, padded, _scratch);
  lowestFirst(_scratch);
  const auto viewed = _creatures.viewedFloor();
  for (Creature* c : _scratch) {
    if (!c->isMounted() || c->dead()) continue;
    const CreatureKind k = c->kind();
    if (k != CreatureKind::monster && k != CreatureKind::netMonsterProxy) continue;
    if (!shownOnViewedFloor(_creatures, *c)) continue;
    // A local monster must pass a second floor test, on its effects floor. Here an unknown floor
    // hides it, since an empty value differs from a set one.
    if (k == CreatureKind::monster && viewed && c->fxFloorId() != viewed) continue;
    if (!hudBoxOverlaps(*c, padded)) continue;
    canvas.save();
    canvas.translate(c->position.x, c->position.y);
    renderStackedName(canvas, *c, _plates, &_batch);
    c->renderHealthBar(canvas, &_batch);
    canvas.restore();
    ++_drawn;
  }
  // Flushed after the last restore, so the batch goes out under the transform render() was called
  // with.
  _batch.flush(canvas);
}

// ---- overlay ----------------------------------------------------------------------------

void CreatureHudOverlay::update(double dt) {
  _clock += dt;
  _countdown -= dt;
  if (_countdown > 0) return;
  // The countdown starts at zero, so the first update asks at once. It is reset rather than added
  // to, so one long frame causes one refresh, not several.
  _countdown = 0.5;
  ++_refreshes;
  try {
    _questNpcIds = _creatures.character() ? _world.questOfferNpcIds() : std::set<std::string>{};
    _forgePending = _creatures.character() && _world.forgeQuestPending();
  } catch (const std::exception&) {
    // Both answers are dropped together, so a failure never leaves one fresh and one stale; the
    // next refresh tries again.
    _questNpcIds.clear();
    _forgePending = false;
  }
}

const std::set<std::string>& CreatureHudOverlay::forgeNpcIds() const {
  if (!_forgeNpcIds) _forgeNpcIds = _world.forgeNpcIds();
  return *_forgeNpcIds;
}

bool CreatureHudOverlay::_shouldDrawCreature(const Creature& c) const {
  // Remote players' creatures get no plate here, yet their damage numbers still pass
  // _shouldDrawDamage().
  if (!c.isMounted() || c.dead() || c.kind() == CreatureKind::remotePlayerSim) return false;
  if (&c == _creatures.character() && _creatures.characterCombat() && _creatures.characterCombat()->inNightDash())
    return false;
  return true;
}

bool CreatureHudOverlay::_shouldDrawDamage(const Creature& c) const {
  // Death is not tested, so the numbers over a fallen creature play on while it stays mounted.
  if (!c.isMounted() || c.damageNumbers.empty()) return false;
  switch (c.kind()) {
    case CreatureKind::remotePlayerSim: return true;
    case CreatureKind::netMonsterProxy: return shownOnViewedFloor(_creatures, c);
    case CreatureKind::monster: {
      const auto viewed = _creatures.viewedFloor();
      return !viewed || c.fxFloorId() == viewed;
    }
    default: return true;
  }
}

void CreatureHudOverlay::_renderQuestGlyph(Canvas& canvas, const std::string& npcId) const {
  // A quest offer wins: an NPC that also keeps a forge shows the offer glyph alone.
  if (_questNpcIds.count(npcId))
    QuestHeadMarker::paint(canvas, QuestHeadGlyph::offer, _clock);
  else if (_forgePending && forgeNpcIds().count(npcId))
    QuestHeadMarker::paint(canvas, QuestHeadGlyph::forge, _clock);
}

void CreatureHudOverlay::_renderHolyForgeGlyph(Canvas& canvas, const std::optional<Rect>& padded) const {
  if (!_forgePending) return;
  const std::optional<int64_t> viewed = _creatures.viewedFloor();
  // Unlike creatures, the forge glyph needs a known viewed floor; with none it is not drawn.
  if (!viewed || *viewed != cityFloorId.value_or(DungeonFloors::cityFloorId())) return;
  if (padded && !padded->contains({kForgeX, kForgeY})) return;
  QuestHeadMarker::paintAt(canvas, QuestHeadGlyph::forge, _clock, kForgeY, kForgeX);
}

void CreatureHudOverlay::_renderSpeechBubble(Canvas& canvas, const std::string& key,
                                             const SpeechBubbles::Bubble* bubble, Vector2 origin) {
  if (!bubble || !_bubbles) return;
  const SpeechBubbles::Layout layout = _bubbles->layoutBubble(*bubble);
  if (!layout.text) return;
  // The hit is stored in world space by adding `origin`, while the painting below relies on the
  // caller having translated the canvas there.
  _bubbles->registerBubbleHit(key, origin, layout);
  static const Paint fill = Paint::fill(Color(0xF0EDE3D0));
  static const Paint stroke = Paint::stroke(Color(0xFF6B5340), 0.6);
  const Rect r = layout.rect;
  const engine::gfx::TextLayout& text = *layout.text;
  // Captures locals by reference, so it may only be called while this function runs.
  const auto paintAt = [&r, &text](Canvas& c, engine::gfx::Offset o) {
    const auto rr = engine::gfx::RRect::fromRectXY(r.shift(o), 2, 2);
    c.drawRRect(rr, fill);
    c.drawRRect(rr, stroke);
    // The insets are half of the 4 and 3 that layoutBubble() added around the text, which centres
    // it in the box.
    c.drawText(text, {r.left + o.x + 2, r.top + o.y + 1.5});
  };
  // The stroke reaches half its width past the box.
  const Rect bounds = r.inflate(0.5);
  if (layout.raster) layout.raster->paint(canvas, {0, 0}, bounds, paintAt);
  else paintAt(canvas, {0, 0});
}

void CreatureHudOverlay::_queueBubble(const std::string& key, Vector2 at) {
  const SpeechBubbles::Bubble* bubble = _bubbles->aliveBubble(key);
  if (!bubble) return;
  if (_bubbleCount == _pendingBubbles.size()) _pendingBubbles.emplace_back();
  PendingBubble& b = _pendingBubbles[_bubbleCount++];
  b.key = key;
  // Points into the bubble list, so it is good only until that list changes; it is queued and
  // painted within one render.
  b.bubble = bubble;
  b.at = at;
}

std::optional<std::string> CreatureHudOverlay::bubbleKeyOf(const Creature& c) const {
  if (c.kind() == CreatureKind::npcProxy) {
    // The kind was tested first, which is what makes the static_cast valid.
    if (auto b = NpcBubbleKeys::forNpc(static_cast<const NpcPresentationProxy&>(c).npcId)) return std::string(*b);
    return std::nullopt;
  }
  if (&c == _creatures.character()) return "local";
  if (c.kind() == CreatureKind::remotePlayerSim) return c.remoteActorId();
  return std::nullopt;
}

void CreatureHudOverlay::render(Canvas& canvas) {
  _bubbleCount = 0;
  // Emptied before anything is drawn, so taps can only find bubbles of the latest frame.
  if (_bubbles) _bubbles->beginBubbleHitFrame();
  if (monsterPlates)
    _plates.startFrom(monsterPlates->plates());
  else
    _plates.clear();
  const auto padded = hudPaddedView(_world);
  hudCandidates(_creatures, padded, _scratch);
  // The other players stand among the creatures: one order for all, so a
  // player's plate beside the hero's or another player's lifts clear of it.
  _order.clear();
  for (Creature* c : _scratch) _order.push_back({c, nullptr, c->position});
  _figures.clear();
  _world.otherFigures(_figures);
  for (PlatedFigure* f : _figures)
    if (f && f->showsPlate()) {
      const Vector2 at = f->plateAnchor();
      // Figures are culled by their anchor point alone, not by a box as creatures are.
      if (!padded || padded->contains({at.x, at.y})) _order.push_back({nullptr, f, at});
    }
  std::stable_sort(_order.begin(), _order.end(), [](const Plated& a, const Plated& b) {
    return a.at.y != b.at.y ? a.at.y > b.at.y : a.at.x < b.at.x;
  });
  for (const Plated& p : _order) {
    if (p.figure) {
      canvas.save();
      canvas.translate(p.at.x, p.at.y);
      p.figure->renderPlate(canvas, _plates.place(p.figure->plateBox().shift({p.at.x, p.at.y})));
      canvas.restore();
      // Another player's chat line floats over them as the hero's does.
      if (const auto key = _bubbles ? p.figure->bubbleKey() : std::nullopt) _queueBubble(*key, p.at);
      continue;
    }
    Creature* c = p.creature;
    const CreatureKind k = c->kind();
    // Their plates and bars belong to the underlay; only their damage numbers are drawn in this
    // pass.
    if (k == CreatureKind::monster || k == CreatureKind::netMonsterProxy) continue;
    if (!_shouldDrawCreature(*c) || !hudBoxOverlaps(*c, padded)) continue;
    canvas.save();
    canvas.translate(c->position.x, c->position.y);
    const std::optional<std::string> key = _bubbles ? bubbleKeyOf(*c) : std::nullopt;
    renderStackedName(canvas, *c, _plates);
    c->renderHealthBar(canvas);
    if (k == CreatureKind::npcProxy) _renderQuestGlyph(canvas, static_cast<const NpcPresentationProxy&>(*c).npcId);
    canvas.restore();
    if (key && _bubbles) _queueBubble(*key, c->position);
  }
  _renderHolyForgeGlyph(canvas, padded);
  // Bounded by the count, not the vector's size: after 5 bubbles last frame and 2 now, slots 2 to
  // 4 still hold old pointers that must not be followed.
  for (size_t i = 0; i < _bubbleCount; ++i) {
    const PendingBubble& b = _pendingBubbles[i];
    canvas.save();
    canvas.translate(b.at.x, b.at.y);
    _renderSpeechBubble(canvas, b.key, b.bubble, b.at);
    canvas.restore();
  }
  // Walks all members rather than the culled list, so each one is tested against the padded view
  // here.
  for (const auto& c : _creatures.members()) {
    if (!_shouldDrawDamage(*c) || !hudBoxOverlaps(*c, padded)) continue;
    const double lift = Movable::damageHudLiftFor(c->visualWidth(), c->visualHeight());
    canvas.save();
    canvas.translate(c->position.x, c->position.y - lift);
    renderDamageAnimations(canvas, c->damageNumbers, &_batch);
    canvas.restore();
  }
  // These numbers have no creature to test, so neither view nor floor limits them here.
  for (const auto& hud : _creatures.detachedDamageHuds()) {
    canvas.save();
    canvas.translate(hud.position.x, hud.position.y - hud.lift);
    renderDamageAnimations(canvas, hud.numbers, &_batch);
    canvas.restore();
  }
  _batch.flush(canvas);
}

}  // namespace vorthune
