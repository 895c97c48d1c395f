/*
 * Reduces equipment to the plain values that affect how its wearer is drawn, and keeps the glows
 * of unique gear running on an effects layer. The glows work by heartbeat: painting code calls
 * note with a position, which starts a glow or refreshes the record its callbacks read. When the
 * calls stop, the alive callback turns false after the linger time. One process-wide state holds
 * the running glows by wearer, and the replaceable clock that times them.
 */
#include "components/game/appearance/worn_figure_gear.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "components/game/appearance/unique_gear_glow.h"
#include "components/game/items/weapon.h"
#include "imports/item_balance.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/wing_catalog.h"
#include "sim/world_rates.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

WornFigureGear WornFigureGear::of(const Equipment& equipment) {
  WornFigureGear g;
  EquipmentMap worn;
  for (items::ArmorLayerSlot s : items::kArmorLayerSlots) {
    const int64_t slot = items::armorLayerSlotEquipSlot(s);
    const ItemPtr item = equipment.at(slot);
    if (!item) continue;
    HeadlessInventoryEntry row;
    row.itemClassId = item->classId;
    row.enhanceLevel = item->enhanceLevel;
    row.materialTier = item->materialTier;
    row.craft = item->craft();
    worn.emplace(slot, std::move(row));
  }
  g.armor = items::ArmorLayerAuthority::forEquipment(worn);
  if (const ItemPtr armour = equipment.at(int64_t(EQ::armor))) g.bodyEnhanceLevel = armour->enhanceLevel;
  if (const ItemPtr helmet = equipment.at(int64_t(EQ::helmet))) g.headEnhanceLevel = helmet->enhanceLevel;
  if (const ItemPtr wings = equipment.at(int64_t(EQ::wings))) g.wingsClassId = wings->classId;
  for (int64_t slot = 0; slot < Equipment::kSlotCount; ++slot) {
    const ItemPtr item = equipment.at(slot);
    if (!item) continue;
    const auto craft = item->craft();
    // The count looks at the craft as well and covers every slot, while the aura flag goes by
    // class alone. An item without a craft passes null.
    if (UniqueItemRules::isUniqueItem(item->classId, craft ? &*craft : nullptr)) ++g.uniqueEquippedCount;
    if (UniqueItemRules::isUniqueArmorClass(item->classId)) g.uniqueArmorCarried = true;
  }
  const auto [right, left] = equipment.dualWieldDisplay();
  // Only a weapon that spends mana shows its element.
  auto shownElement = [](const Weapon& w) { return w.manaPerShot >= 1 ? w.attackElement : std::nullopt; };
  auto unique = [](const Weapon& w) { return UniqueItemRules::isUniqueClass(w.classId); };
  // Right goes first because comparing the vectors depends on order. When both hands display the
  // same weapon object, it is listed once, as right.
  if (right) g.held.push_back({right->classId, right->enhanceLevel, shownElement(*right), false, unique(*right)});
  if (left && left != right)
    g.held.push_back({left->classId, left->enhanceLevel, shownElement(*left), true, unique(*left)});
  return g;
}

std::optional<items::ArmorLayerSet> WornFigureGear::sheetArmor() const { return armor; }

std::optional<std::string> wingsSheetPath(int64_t wingsItemClassId) {
  const auto spec = WingCatalog::forItem(wingsItemClassId);
  if (!spec) return std::nullopt;
  return std::string(spec->sprite);
}

// ---- unique gear glows

namespace {

struct UniqueGearGlowEntry {
  const void* layer = nullptr;
  GlowPtr glow;
  // The glow's anchor and life read this record through a weak pointer: it
  // goes with the entry, and a glow outliving it ends.
  struct Shared {
    engine::e2d::Vector2 position;
    int64_t lastSeenMs = 0;
    std::optional<int64_t> uniques;
  };
  std::shared_ptr<Shared> shared;
};

struct UniqueGearWearer {
  // The map key is a bare address that may be reused after the wearer dies; this weak pointer
  // tells the new object from the old.
  std::weak_ptr<const void> wearer;
  std::map<int64_t, UniqueGearGlowEntry> entries;
};

struct UniqueGearGlowState {
  std::map<const void*, UniqueGearWearer> running;
  std::function<int64_t()> clock;
};

UniqueGearGlowState& uniqueGearGlowState() {
  static auto* s = new UniqueGearGlowState();
  return *s;
}

int64_t uniqueGearSteadyMs() {
  static const int64_t start = engine::FramePacing::monotonicMillis();
  return engine::FramePacing::monotonicMillis() - start;
}

}  // namespace

UniqueGearPlan::UniqueGearPlan(UniqueGearKind k, std::optional<int64_t> count)
    : kind(k), orbs(count ? WorldRates::clampMultiplier(*count) : (k == UniqueGearKind::armor ? 4 : 3)) {}

int64_t UniqueGearPlan::orbsFor(int64_t quality) const {
  if (quality >= 2) return orbs;
  // Lower quality keeps two thirds, rounded, and at least one: 4 orbs become 3, 3 become 2, and 1
  // stays 1.
  return std::max<int64_t>(1, std::llround(double(orbs) * 2.0 / 3.0));
}

int64_t UniqueGearPlan::trailFor(int64_t quality) { return quality >= 2 ? 2 : quality == 1 ? 1 : 0; }

double UniqueGearPlan::burst(double t) {
  const double m = std::fmod(t, 3.0);
  // Starts each cycle of 3 at 1 and falls quadratically to 0 at 0.82: t = 3.41 gives m = 0.41, so
  // (1 - 0.5) squared is 0.25.
  return m >= 0.82 ? 0.0 : std::pow(1 - m / 0.82, 2);
}

double UniqueGearPlan::ring(double t) {
  const double m = std::fmod(t, 5.0);
  // Progress runs from 0 towards 1 over the first 1.05 of each 5; -1 marks the pause, since 0 is a
  // real progress value.
  return m >= 1.05 ? -1.0 : m / 1.05;
}

double UniqueGearPlan::strengthFor(int64_t n) {
  // One item gives 0.55, three give 0.73, and six or more give 1.0; the clamp holds zero items at
  // 0.55 too.
  return 0.55 + 0.45 * std::clamp(double(n - 1) / 5.0, 0.0, 1.0);
}

int64_t UniqueGearGlow::nowMs() {
  const auto& clock = uniqueGearGlowState().clock;
  return clock ? clock() : uniqueGearSteadyMs();
}

void UniqueGearGlow::useClock(std::function<int64_t()> clock) { uniqueGearGlowState().clock = std::move(clock); }

void UniqueGearGlow::reset() {
  uniqueGearGlowState().running.clear();
  uniqueGearGlowState().clock = nullptr;
}

size_t UniqueGearGlow::wearerCount() { return uniqueGearGlowState().running.size(); }

bool UniqueGearGlow::note(GlowSpawners* spawners, UniqueGearKind kind, const std::weak_ptr<const void>& wearer,
                          const std::function<bool()>& wearerDying, double x, double y, int64_t slot,
                          std::optional<int64_t> uniques) {
  GlowSpawners* layer = GlowGate::forSpellFx(spawners);
  auto* port = dynamic_cast<UniqueGearGlowPort*>(layer);
  // The cast also yields null for a null layer, so having no layer and having one without glow
  // support both return false, and the painters then draw the plain look.
  if (!port) return false;
  const auto owner = wearer.lock();
  if (!owner) return false;
  UniqueGearGlowState& state = uniqueGearGlowState();
  // Entries of wearers that are gone are dropped before a new wearer comes in.
  if (!state.running.count(owner.get()))
    std::erase_if(state.running, [](const auto& kv) { return kv.second.wearer.expired(); });
  UniqueGearWearer& w = state.running[owner.get()];
  // The owner_before test compares ownership, not addresses. A record just created holds an empty
  // pointer, so it is reset here too, which changes nothing.
  if (w.wearer.owner_before(wearer) || wearer.owner_before(w.wearer)) w = UniqueGearWearer{};  // a new wearer at an old address
  w.wearer = wearer;
  // Each kind has two keys, so slot must be 0 or 1: a slot of 2 would take the next kind's first
  // key.
  const int64_t key = 2 * int64_t(kind) + slot;
  UniqueGearGlowEntry& e = w.entries[key];
  const int64_t now = nowMs();
  // Past its linger and fade-out the layer has dropped the glow: a new one
  // starts. A note during the fade-out revives the one still shown.
  const bool ended = !e.glow || !e.shared || now - e.shared->lastSeenMs >= kLingerMs + kFadeOutMs;
  // A changed layer also needs a new glow. Replacing the entry frees the old record, which ends
  // the glow left on the previous layer.
  if (ended || e.layer != layer) {
    e = UniqueGearGlowEntry{};
    e.layer = layer;
    e.shared = std::make_shared<UniqueGearGlowEntry::Shared>();
    e.shared->lastSeenMs = now;
    std::weak_ptr<UniqueGearGlowEntry::Shared> weak = e.shared;
    std::weak_ptr<const void> who = wearer;
    std::function<bool()> dying = wearerDying;
    GlowAlive alive = [weak, who, dying] {
      auto s = weak.lock();
      // The wearer is watched weakly, so a running glow can't extend its life. An empty dying
      // function counts as not dying.
      if (!s || who.expired() || (dying && dying())) return false;
      return UniqueGearGlow::nowMs() - s->lastSeenMs < kLingerMs;
    };
    GlowAnchor anchor = [weak]() -> std::optional<engine::e2d::Vector2> {
      auto s = weak.lock();
      if (!s) return std::nullopt;
      return s->position;
    };
    auto count = [weak]() -> std::optional<int64_t> {
      auto s = weak.lock();
      return s ? s->uniques : std::nullopt;
    };
    e.glow = port->startUniqueGearGlow(kind, std::move(alive), std::move(anchor), std::move(count));
    if (!e.glow) {
      // With no glow started, the entry is removed and the next note tries again.
      w.entries.erase(key);
      return false;
    }
  }
  if (uniques && kind == UniqueGearKind::armor) e.shared->uniques = WorldRates::clampMultiplier(*uniques);
  e.shared->position = {x, y};
  e.shared->lastSeenMs = now;
  return true;
}

}  // namespace vorthune
