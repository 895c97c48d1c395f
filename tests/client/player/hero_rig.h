#pragma once
// The local hero on a small open floor, with every port recording: banners,
// the auto-follow switch, the focus state, the held keys, the panels it opens
// (through the game screen's controls) and the intents the world submits
// (move starts included).
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/creatures/creature_fixture.h"
#include "client/map/floor_world_fake.h"
#include "client/player/hero_world_recorder.h"
#include "components/game/player/character.h"
#include "components/catalogs/item_import.h"
#include "imports/item_balance.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/intent_movement.h"

namespace vorthune::hero_test {

// Writes down the slot keys the hero pressed, in order; the rest does nothing.
struct PressedSlots final : CharacterActionBarPort {
  std::vector<int64_t> pressed;
  void pressSlot(int64_t slot, std::function<bool()>) override { pressed.push_back(slot); }
  void endSlot(int64_t) override {}
  void endAllSlots() override {}
  void drinkPotion(character_rules::PotionKey) override {}
  void redrawCooldowns() override {}
};

using creature_test::CreatureFloor;
using engine::e2d::KeyboardEvent;
using engine::e2d::KeyEventType;
using engine::e2d::KeySet;
using engine::e2d::LogicalKey;

inline LogicalKey key(char c) { return LogicalKey::character(c); }

// The starting bow and its arrows, as the catalogue names them.
struct StarterCatalogue {
  StarterCatalogue() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":435,"name":"Hunting Bow","kind":"weapon","damage":6,"usesAmmo":true,"range":5},
      {"id":436,"name":"Arrow","kind":"ammo","damage":2,"stackSize":200}
    ]})",
                                 false);
  }
  ~StarterCatalogue() { ItemImport::reset(); }
};

// The game screen's side of the hero, recording: the switch and the held
// keys live here, each panel a tap or key opens is counted, the spells and
// the class it announces are written down, and a test sets what a panel,
// the party or a loot tap answers.
struct RecordingHeroControls : CharacterControlsPort {
  bool panelOpen() const override { return panel; }
  bool autoFollowOnAttack() const override { return autoFollow; }
  void setAutoFollowOnAttack(bool on) override {
    autoFollow = on;
    ++autoFollowWrites;
  }
  const KeySet* physicalKeys() const override { return &held; }
  void openLootFilter() override { ++lootFilters; }
  bool tapGroundLoot(int64_t x, int64_t y) override { return lootTap && lootTap(x, y); }
  void openHighForge() override { ++highForges; }
  void newSpellsAvailable(const std::vector<int64_t>& ids, bool popups) override {
    announcedSpells.push_back({ids, popups});
  }
  void hunterClassUnlocked(HunterClass c) override { unlockedClasses.push_back(c); }

  bool panel = false;
  bool autoFollow = false;
  int64_t autoFollowWrites = 0;
  KeySet held;
  int64_t lootFilters = 0;
  int64_t highForges = 0;
  std::function<bool(int64_t, int64_t)> lootTap;
  // Each hand-over of newly available spells, with its popups flag.
  std::vector<std::pair<std::vector<int64_t>, bool>> announcedSpells;
  std::vector<HunterClass> unlockedClasses;
};

struct HeroRig {
  explicit HeroRig(int64_t x = 10, int64_t y = 10, std::function<void(LayerMap&)> edit = {}, int64_t level = 1,
                   bool starterKit = false)
      : f(24, 24, std::move(edit)) {
    f.recordIntents();
    floorWorld.moveStart = makeMoveStartPublisher(*f.world);
    f.world->world = &floorWorld;
    f.creatureWorld->on.viewFloorId = [this] { return std::optional<int64_t>(floorId); };
    CharacterPorts p;
    world.on.banner = [this](const std::string& t) { banners.push_back(t); };
    world.on.textFieldFocused = [this] { return chatFocused; };
    p.actionBar = &bar;
    p.controls = &controls;
    world.on.loadSheets = [](const CharacterPieceAppearance&, const std::optional<ArmorLayerSet>&) {
      return engine::Future<LayeredCharacterSheets::Ptr>::value(nullptr);
    };
    world.on.signs = [this] { return signs; };
    p.world = &world;
    hero = std::make_shared<Character>(45, f.creatures.get(), std::nullopt, starterKit, 0, level, 100,
                                       f.world.get(), p);
    f.creatures->setCharacter(hero.get(), hero.get());
    f.creatures->addCreature(hero);
    place(x, y);
  }
  void place(int64_t x, int64_t y) {
    const GridPosition t = GridPosition::fromXY(x, y);
    hero->setGridPositionAndWorldPosition(t, t.absPos());
  }
  // Holds or releases a key and tells the hero, as the game view would.
  bool press(LogicalKey k, KeyEventType type = KeyEventType::down) {
    if (type == KeyEventType::up)
      held.erase(k);
    else
      held.insert(k);
    KeyboardEvent e;
    e.type = type;
    e.key = k;
    return hero->onKeyEvent(e, held);
  }
  // Keys already held when the next one goes down.
  void hold(LogicalKey k) { held.insert(k); }
  void frames(double seconds, double dt = 1.0 / 60) {
    for (double t = 0; t < seconds - 1e-9; t += dt) hero->update(dt);
  }
  std::vector<MoveStartIntent> moveStarts() const {
    std::vector<MoveStartIntent> out;
    for (const auto* m : f.intentsOf<MoveStartIntent>()) out.push_back(*m);
    return out;
  }
  GridPosition tile() const { return hero->gridPosition; }

  CreatureFloor f;
  FloorWorldFake floorWorld;
  int64_t floorId = 7;
  std::shared_ptr<Character> hero;
  std::vector<std::string> banners;
  RecordingHeroControls controls;
  // The world the hero asks (banners, focus, signs recorded here; sheets none).
  HeroWorldRecorder world;
  bool& autoFollow = controls.autoFollow;
  int64_t& autoFollowWrites = controls.autoFollowWrites;
  bool chatFocused = false;
  KeySet& held = controls.held;
  PressedSlots bar;
  std::vector<int64_t>& hotbar = bar.pressed;
  std::vector<MapSign> signs;
};

// One row of the item balance table for the length of a test.
struct HeroBalanceRow {
  explicit HeroBalanceRow(ItemBalanceEntry e) : id(e.id) { ItemBalanceData::byId().set(id, std::move(e)); }
  ~HeroBalanceRow() { ItemBalanceData::byId().erase(id); }
  int64_t id;
};

// A hero whose world settles everything itself (no simulation).
struct Detached : HeroRig {
  Detached() : HeroRig(10, 10) { f.world->clientRuntime = nullptr; }
};

}  // namespace vorthune::hero_test
