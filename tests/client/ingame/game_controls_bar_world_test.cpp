// The action bar in the running game over the real solo world of the
// bundle: a potion on the bar is named, refused in the arena and sweeps
// after a drink while its tooltip counts down; a light spell in the Zorer
// Iziru darkness looks not ready and a held key asks once; a slot shows the
// owned item's own art; a held key never repeats a spell while a channel
// holds the hero; the touch attack button shows another player's own look.
// Writes build/screenshots/ingame_world_controls_bar_*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/tile_set.h"
#include "client/controls/bar_world_recorder.h"
#include "components/catalogs/creature_import.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/catalogs/item_import.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item_factory.h"
#include "components/game/player/character.h"
#include "components/game/spells/spells.h"
#include "components/game/world/my_game.h"
#include "components/game/world/my_world.h"
#include "components/game/world/solo_world.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/action_bar/hotbar_slot_icon.h"
#include "components/ui/arena/arena_panel.h"
#include "components/ui/character/appearance_editor.h"
#include "components/ui/creature_animation_preview.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/item_icons.h"
#include "core/spell_ids.h"
#include "platform/engine2d/game_view.h"
#include "world_screen.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

using ingametest::WorldScreen;

constexpr int64_t kManaPotion = 288;
constexpr int64_t kHealthPotion = 289;

// Units of a class in the hero's bag.
int64_t carried(int64_t classId) {
  int64_t n = 0;
  for (const ItemPtr& i : equipmentStateManager().character().inventory().items)
    if (i && i->classID() == classId) n += i->count();
  return n;
}

void addToBag(Tester& t, int64_t classId, int64_t count) {
  ItemFactory::Options o;
  o.count = count;
  const int64_t before = carried(classId);
  equipmentStateManager().character().inventory().addItem(ItemFactory::create(classId, false, o));
  for (int i = 0; i < 120 && carried(classId) != before + count; ++i) t.pump(engine::milliseconds(16));
}

// The key of a bar slot: a wide window docks the bar as the right pane's grid.
std::string slotKey(Tester& t, int64_t slot) {
  const std::string bar = "action-bar-slot-" + std::to_string(slot);
  return t.exists(find::byKey(bar)) ? bar : "action-grid-slot-" + std::to_string(slot);
}

// The text of the tooltip on screen, empty without one.
std::string tooltipText(Tester& t) {
  return t.exists(find::byKey("tooltip")) ? t.textOf(find::byKey("tooltip")) : std::string();
}

void hoverSlot(Tester& t, int64_t slot) {
  t.hover({1, 1});
  t.pumpFor(engine::milliseconds(100));
  t.hover(t.centerOf(find::byKey(slotKey(t, slot))));
  t.pumpFor(engine::milliseconds(600));
}

MyWorld* myWorld(Tester& t) {
  auto& view = t.stateOf<engine::e2d::GameViewElement>(find::byType<engine::e2d::GameView>());
  auto* game = dynamic_cast<MyGame*>(view.game());
  return game ? dynamic_cast<MyWorld*>(&game->world()) : nullptr;
}

void shot(WorldScreen& w, const std::string& name) { w.shot("bar_" + name); }

TEST(GameControlsBar, ABarPotionIsNamedRefusedInTheArenaAndSweepsAfterADrink) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  addToBag(t, kHealthPotion, 3);
  ASSERT_EQ(carried(kHealthPotion), 3);
  ActionBarState& bar = actionBarState();
  bar.bindItem(kHealthPotion, 0);
  bar.slots[4] = kHealthPotion;
  bar.notifier.notifyListeners();
  t.pumpFor(engine::milliseconds(200));
  ASSERT_TRUE(t.exists(find::byKey(slotKey(t, 4))));
  const std::string name = ItemImport::byId(kHealthPotion)->row.name;
  hoverSlot(t, 4);
  EXPECT_EQ(tooltipText(t), name + " (5)\n3 in bag \u2014 tap to use") << "the slot names its potion";

  arenaTimerState().start(60);
  t.pumpFor(engine::milliseconds(100));
  hoverSlot(t, 4);
  EXPECT_EQ(tooltipText(t), name + " (5)\nCannot use potions in the arena") << "redrawn as the match starts";
  shot(w, "potion_arena");
  arenaTimerState().clear();
  t.pumpFor(engine::milliseconds(100));

  t.hover({1, 1});
  Character& hero = *w.solo()->hero();
  hero.hitPoints = hero.maxHitPoints / 4;
  EXPECT_FALSE(t.exists(find::byKey("potion-hotkey-cooldown-health")));
  w.tapKey('r');
  for (int i = 0; i < 120 && carried(kHealthPotion) != 2; ++i) t.pump(engine::milliseconds(16));
  ASSERT_EQ(carried(kHealthPotion), 2) << "the potion is drunk";
  t.pumpFor(engine::milliseconds(100));
  EXPECT_TRUE(t.exists(find::byKey("potion-hotkey-cooldown-health"))) << "the potion slot sweeps";
  shot(w, "potion_sweep");

  // The tooltip of the hovered slot counts down with the sweep and, once the
  // cooldown ends, says what a tap does again: it never keeps a stale text.
  t.hover(t.centerOf(find::byKey(slotKey(t, 4))));
  t.pumpFor(engine::milliseconds(450));
  const std::string first = tooltipText(t);
  ASSERT_EQ(first.rfind(name + " (5)\nCooldown ", 0), 0u) << first;
  t.pumpFor(engine::milliseconds(500));
  const std::string later = tooltipText(t);
  EXPECT_EQ(later.rfind(name + " (5)\nCooldown ", 0), 0u) << later;
  EXPECT_NE(later, first) << "the shown tooltip counts down";
  t.pumpFor(engine::milliseconds(1500));
  EXPECT_EQ(tooltipText(t), name + " (5)\n2 in bag \u2014 tap to use");
  t.hover({1, 1});
  bar.clearSlot(4);
  bar.clearPotionBind(PotionCarryKind::health);
}

// The weak light on the bar: ready on the Heights, not ready in the Zorer
// Iziru darkness though the mana is there; a held key there asks the world
// once (one banner) and the repeats stay silent.
TEST(GameControlsBar, ALightSpellInTheDarknessLooksNotReadyAndAHeldKeyAsksOnce) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  constexpr int64_t kSlot = 6;
  const SpellDef* light = Spells::def(spell_ids::kWeakLight);
  ASSERT_TRUE(light);
  ActionBarState& bar = actionBarState();
  bar.bindItem(spell_ids::kWeakLight, kSlot);
  Character& hero = *w.solo()->hero();
  hero.mana = hero.maxMana;
  t.pumpFor(engine::milliseconds(200));
  const std::string head = light->name + " (7)\n";
  hoverSlot(t, kSlot);
  EXPECT_NE(tooltipText(t).find("\nTap to cast, hold to repeat"), std::string::npos) << tooltipText(t);
  t.hover({1, 1});

  MyWorld* world = myWorld(t);
  ASSERT_TRUE(world);
  world->travel().changeFloor(104, 50, 50);
  for (int i = 0; i < 3000 && (w.solo()->floorId() != 104 || world->floorChangeInFlight()); ++i) {
    t.pump(engine::milliseconds(16));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(w.solo()->floorId(), 104) << "the hero reached the darkness";
  t.pumpFor(engine::milliseconds(300));
  hero.mana = hero.maxMana;
  bar.notify();
  t.pumpFor(engine::milliseconds(100));
  hoverSlot(t, kSlot);
  const std::string dark = tooltipText(t);
  EXPECT_EQ(dark.rfind(head, 0), 0u) << dark;
  EXPECT_EQ(dark.find("\nTap to cast"), std::string::npos) << "a light spell looks ready in the darkness: " << dark;
  shot(w, "light_in_darkness");
  t.hover({1, 1});

  std::vector<std::string> banners;
  int casts = 0;
  ActionBarWorld* running = bar.world();
  ASSERT_TRUE(running);
  BarWorldRecorder spy({}, running);
  spy.ports.banner = [&](const std::string& text) {
    banners.push_back(text);
    running->banner(text);
  };
  spy.ports.cast = [&](int64_t id) {
    ++casts;
    return running->cast(id);
  };
  bar.bindWorld(&spy);
  t.sendKey(uint32_t('7'), engine::KeyPhase::Down, "7");
  t.pumpFor(engine::milliseconds(800));
  t.sendKey(uint32_t('7'), engine::KeyPhase::Up, "7");
  t.pump(engine::milliseconds(16));
  bar.bindWorld(running);
  ASSERT_EQ(banners.size(), 1u) << "the held key's repeats are silent";
  EXPECT_EQ(banners.front(), "Light spells do not work in the Zorer Iziru darkness.");
  EXPECT_EQ(casts, 1) << "the repeats never ask the spells";
  bar.clearSlot(kSlot);
}

// A slot shows the picture of the item carried, not the catalogue's: a
// mana potion whose own art is the health potion's draws as the health
// potion's slot does. The art sizes follow the source rule.
TEST(GameControlsBar, ASlotShowsTheOwnedItemsOwnArt) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;

  // 16-pixel art: potions, the two small spells, any class with a still sprite.
  EXPECT_EQ(hotbarIconSourcePixelsForId(9001), 16);
  EXPECT_EQ(hotbarIconSourcePixelsForId(9059), 16);
  EXPECT_EQ(hotbarIconSourcePixelsForId(9002), 32);
  EXPECT_EQ(hotbarIconSourcePixelsForId(kHealthPotion), 16);
  std::optional<int64_t> still, large;
  for (const auto& [id, data] : ItemImport::importedItems()) {
    if (data.row.kind == ItemKind::healing) continue;
    const bool hasStill = staticSpriteRawImages().count(id) > 0;
    (hasStill ? still : large) = id;
    if (still && large) break;
  }
  if (still) {
    EXPECT_EQ(hotbarIconSourcePixelsForId(*still), 16) << *still;
  }
  if (large) {
    EXPECT_EQ(hotbarIconSourcePixelsForId(*large), 32) << *large;
  }

  // The captured summon's spell shows the captured creature while the
  // creature table knows it, else its own sprite.
  const SpellDef* summon = Spells::def(9059);
  ASSERT_TRUE(summon);
  const int64_t creature = CreatureImport::creatures().begin()->first;
  auto frames = CreatureHudSpriteCache::framesForCreatureId(creature);
  if (frames && !frames->empty()) {
    auto shown = hotbarSpellImage(*summon, creature);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->sameAs(frames->front()));
  }
  auto plain = hotbarSpellImage(*summon, std::nullopt);
  auto missing = hotbarSpellImage(*summon, int64_t(987654321));
  ASSERT_EQ(plain.has_value(), missing.has_value());
  if (plain) {
    EXPECT_TRUE(plain->sameAs(*missing)) << "a creature the table lacks falls through";
  }

  addToBag(t, kManaPotion, 2);
  addToBag(t, kHealthPotion, 2);
  ActionBarState& bar = actionBarState();
  bar.slots[4] = kManaPotion;
  bar.slots[5] = kHealthPotion;
  bar.notifier.notifyListeners();
  t.pumpFor(engine::milliseconds(200));
  // The middle of each slot: clear of the hotkey and the count.
  auto middle = [&](int64_t slot) {
    const auto r = t.rectOf(find::byKey(slotKey(t, slot)));
    const engine::gfx::Image frame = t.renderImage();
    std::vector<uint32_t> px;
    for (int y = int(r.top + r.height() * 0.3); y < int(r.top + r.height() * 0.7); ++y)
      for (int x = int(r.left + r.width() * 0.3); x < int(r.left + r.width() * 0.7); ++x)
        px.push_back(frame.premultipliedPixel(x, y));
    return px;
  };
  // The share of pixels in which two middles differ (the slots sit at
  // different sub-pixel places, so a few edge pixels may).
  auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return a.empty() ? 1.0 : double(n) / double(a.size());
  };
  const double before = differing(middle(4), middle(5));
  ASSERT_GT(before, 0.3) << "the two potions look alike in the catalogue";
  for (const ItemPtr& i : equipmentStateManager().character().inventory().items)
    if (i && i->classID() == kManaPotion) i->replaceSpriteRawImage(ItemSprites::bytesFor(kHealthPotion));
  bar.notify();
  t.pumpFor(engine::milliseconds(200));
  const double after = differing(middle(4), middle(5));
  EXPECT_LT(after, 0.15) << "the mana potion's slot shows the carried item's own art";
  shot(w, "owned_art");
  bar.clearSlot(4);
  bar.clearSlot(5);
}

// A held digit on a spell slot repeats the spell; while a channel holds the
// hero it asks once and holds nothing.
TEST(GameControlsBar, AHeldKeyWaitsWhileAChannelHoldsTheHero) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  ActionBarState& bar = actionBarState();
  ASSERT_TRUE(bar.slots[0]) << "the default bar holds a spell";
  t.sendKey(uint32_t('1'), engine::KeyPhase::Down, "1");
  t.pump(engine::milliseconds(16));
  EXPECT_TRUE(bar.autoCast().isHolding(0)) << "a held key repeats";
  t.sendKey(uint32_t('1'), engine::KeyPhase::Up, "1");
  t.pump(engine::milliseconds(16));
  EXPECT_FALSE(bar.autoCast().isHolding(0));

  Character& hero = *w.solo()->hero();
  hero.channelSpellId = spell_ids::kWeakLight;
  hero.channelRemainingSeconds = 30;
  t.sendKey(uint32_t('1'), engine::KeyPhase::Down, "1");
  t.pump(engine::milliseconds(16));
  EXPECT_FALSE(bar.autoCast().isHolding(0)) << "a channel holds the hero: the key does not repeat";
  t.sendKey(uint32_t('1'), engine::KeyPhase::Up, "1");
  t.pump(engine::milliseconds(16));
  hero.channelSpellId.reset();
  hero.channelRemainingSeconds = 0;
}

// On the touch scheme the attack button shows the target: another player by
// the look its presence carries, moving, with the presence's health on the
// ring; without a presence, the default look and the player's own health.
TEST(GameControlsBar, TheAttackButtonShowsAnotherPlayersOwnLook) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = w.t;
  SoloWorld& solo = *w.solo();
  Character& hero = *solo.hero();
  // Another player is a target only with PvP on.
  const bool pvpWas = gameUiSettings().pvpEnabled;
  gameUiSettings().pvpEnabled = true;
  gameUiSettings().setScheme(ControlScheme::mobile);
  t.pumpFor(engine::milliseconds(200));
  ASSERT_TRUE(t.exists(find::byKey("mobile-attack")));

  NetPose pose;
  pose.peerId = "peer-7";
  pose.name = "Ilse";
  pose.floorId = solo.floorId();
  pose.x = hero.position.x + 32;
  pose.y = hero.position.y;
  pose.hp = 150;
  pose.maxHp = 200;
  auto sim = std::make_shared<RemotePlayerSim>(solo.creatureManager(), "peer-7", pose, solo.worldManager());
  solo.creatureManager()->addCreature(sim);
  sim->hitPoints = sim->maxHitPoints;
  NetPose look = pose;
  look.hp = 50;
  look.appearance.hairStyle = 3;
  look.appearance.hairColor = 0xFF3366;
  look.weaponItemId = 500;
  ASSERT_TRUE(solo.netPresence());
  solo.netPresence()->applySimActorPose(look);
  hero.setTarget(sim.get());
  t.pumpFor(engine::milliseconds(300));

  // The previews inside the button, and the colour of its health ring at
  // half past one (inside the arc of a quarter, past a green one's end).
  const auto button = t.rectOf(find::byKey("mobile-attack"));
  auto inButton = [&](engine::ui::Element* e) {
    const auto r =
        t.rectOf(engine::testing::Finder("that element", [e](const engine::ui::Element& x) { return &x == e; }));
    return r.left >= button.left - 1 && r.right <= button.right + 1 && r.top >= button.top - 1 &&
           r.bottom <= button.bottom + 1;
  };
  auto portraits = [&] {
    std::vector<const LayeredCharacterPreview*> out;
    for (auto* e : t.findAll(find::byType<LayeredCharacterPreview>()))
      if (inButton(e)) out.push_back(&static_cast<const LayeredCharacterPreview&>(e->view()));
    return out;
  };
  auto ringRedderThanGreen = [&] {
    const double side = button.width(), ring = std::clamp(0.075 * side, 3.0, 7.0), r = (side - ring) / 2;
    const double a = std::acos(-1.0) / 4;
    const engine::gfx::Image frame = t.renderImage();
    const auto c =
        frame.pixel(int(button.left + side / 2 + r * std::sin(a)), int(button.top + side / 2 - r * std::cos(a)));
    return c.red() > c.green();
  };
  auto shown = portraits();
  ASSERT_EQ(shown.size(), 1u) << "the button shows the player's figure";
  EXPECT_EQ(shown.front()->look, look.appearance);
  EXPECT_EQ(shown.front()->weaponItemId, std::optional<int64_t>(500));
  EXPECT_TRUE(shown.front()->animate) << "the figure moves";
  EXPECT_EQ(shown.front()->scale, 3);
  EXPECT_TRUE(ringRedderThanGreen()) << "the ring shows the presence's quarter of health";
  shot(w, "attack_player");

  // The presence goes: the default look, without a weapon, and the health
  // of the player's own combat actor (full).
  solo.netPresence()->removeSimActor("peer-7");
  sim->hitPoints = sim->maxHitPoints;
  t.pumpFor(engine::milliseconds(300));
  shown = portraits();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front()->look, CharacterPieceAppearance{});
  EXPECT_FALSE(shown.front()->weaponItemId);
  EXPECT_FALSE(ringRedderThanGreen()) << "a full ring is green";

  // A monster: its moving sprite in place of the figure.
  NetEntityPose mp;
  mp.id = 9101;
  mp.name = "Rat";
  mp.spriteId = 7;
  mp.floorId = solo.floorId();
  mp.x = hero.position.x + 48;
  mp.y = hero.position.y;
  mp.hp = 30;
  mp.maxHp = 40;
  auto rat = std::make_shared<NetMonsterProxy>(mp.id, solo.creatureManager(), mp, solo.worldManager());
  solo.creatureManager()->addCreature(rat);
  hero.setTarget(rat.get());
  t.pumpFor(engine::milliseconds(300));
  EXPECT_TRUE(portraits().empty());
  bool sprite = false;
  for (auto* e : t.findAll(find::byType<CreatureAnimationPreview>()))
    sprite |= inButton(e) && static_cast<const CreatureAnimationPreview&>(e->view()).creatureId == rat->creatureId;
  EXPECT_TRUE(sprite) << "the monster's sprite shows";
  shot(w, "attack_monster");

  hero.setTarget(nullptr);
  solo.creatureManager()->removeCreature(*sim);
  solo.creatureManager()->removeCreature(*rat);
  gameUiSettings().setScheme(ControlScheme::keyboard);
  gameUiSettings().pvpEnabled = pvpWas;
  t.pumpFor(engine::milliseconds(100));
}

}  // namespace
