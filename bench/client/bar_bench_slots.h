#pragma once
// The action bar the client benchmarks draw: ten slots (eight spells and two
// items) with icons, the spells in `cooling` sweeping over a 10 s cooldown
// that runs on `now`.
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/ui/controls/controls_views.h"
#include "platform/gfx/canvas.h"

namespace vorthune::bench_bar {

// The bar's world: a bound character with two items, every spell known and
// cast, the spells in `cooling` cooling down.
struct SlotsBarWorld final : UnboundBarWorld {
  std::set<int64_t> cooling;
  std::vector<ActionBarItem> items = {{5100, "Ammunition", 40}, {5101, "Weapon", 1}};
  bool characterBound() const override { return true; }
  std::vector<ActionBarItem> bag() const override { return items; }
  bool spellKnown(int64_t) const override { return true; }
  bool cast(int64_t) override { return true; }
  bool isOnCooldown(int64_t id) const override { return cooling.count(id) > 0; }
};

// The slots' facts: every spell known at 5 mana of 100, the spells in
// `cooling` 10 s cooldowns running on `now`, every item a weapon.
struct SlotsFacts final : ActionBarFacts {
  SlotsFacts(const std::set<int64_t>& cooling, const double& now) : cooling(cooling), now(now) {}
  const std::set<int64_t>& cooling;
  const double& now;
  std::string spellName(int64_t) const override { return {}; }
  std::string spellDescription(int64_t) const override { return {}; }
  bool spellKnown(int64_t) const override { return true; }
  bool needsTarget(int64_t) const override { return false; }
  bool heavyMissile(int64_t) const override { return false; }
  bool launchWaiting(int64_t) const override { return false; }
  bool eotActive(int64_t) const override { return false; }
  bool blockedOnFloor(int64_t) const override { return false; }
  double cooldownRemaining(int64_t id) const override { return cooling.count(id) ? 10 - std::fmod(now, 10) : 0.0; }
  double cooldownTotal(int64_t) const override { return 10.0; }
  double manaCost(int64_t) const override { return 5.0; }
  double mana() const override { return 100.0; }
  bool hasTarget() const override { return false; }
  std::string itemName(int64_t) const override { return {}; }
  std::string itemKind(int64_t) const override { return "weapon"; }
  bool isSpellRune(int64_t) const override { return false; }
  double potionCooldownRemaining() const override { return 0; }
  double potionCooldownProgress() const override { return 0; }
  double runeCooldownRemaining() const override { return 0; }
  double runeCooldownProgress() const override { return 0; }
  bool arenaBlocksPotions() const override { return false; }
};

struct BarBenchSlots {
  SlotsBarWorld world;
  std::set<int64_t>& cooling = world.cooling;
  double now = 0;
  ActionBarState bar{&world};
  std::vector<engine::gfx::Image> icons;
  BarBenchSlots() {
    for (int64_t i = 0; i < 8; ++i) bar.slots[size_t(i)] = 9001 + i;
    bar.slots[8] = 5100;
    bar.slots[9] = 5101;
    for (int i = 0; i < 10; ++i) {
      auto img = engine::gfx::Image::create(32, 32);
      engine::gfx::Canvas c(img);
      c.drawRect(engine::gfx::Rect::fromLTWH(4, 4, 24, 24), engine::gfx::Paint::fill(0xFF000000u | (0x3A7BD5u * (i + 1))));
      icons.push_back(img);
    }
  }
  // Eight spell pictures, then the two items'; a full-size HUD.
  struct Host final : ControlsHost {
    explicit Host(const std::vector<engine::gfx::Image>& icons) : icons(icons) {}
    const std::vector<engine::gfx::Image>& icons;
    std::optional<engine::gfx::Image> iconImage(int64_t id) const override {
      return icons[size_t(ActionBarState::isSpellId(id) ? (id - 9001) % 8 : (id == 5100 ? 8 : 9))];
    }
    int64_t iconSourcePixels(int64_t) const override { return 32; }
    double hudScalePercent() const override { return 100; }
    void lootPull() override {}
    void presentLootFilter() override {}
    void uiSound(const std::string&) override {}
  };
  ControlsPort controls() {
    ControlsPort c;
    c.bar = &bar;
    c.facts = std::make_shared<SlotsFacts>(cooling, now);
    c.host = std::make_shared<Host>(icons);
    return c;
  }
};

}  // namespace vorthune::bench_bar
