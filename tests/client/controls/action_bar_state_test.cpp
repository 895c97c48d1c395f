/*
 * Drives the action bar's state against a scripted world and checks what it changes, stores, sends
 * and logs. Each test builds a BarWorld, whose port lambdas answer from plain fields and write the
 * calls they note into one log, so a test sets fields, calls the bar and compares the results. A
 * successful cast feeds back into the answers by putting its spell on cooldown until the test
 * clears it. The hold tests also step a virtual clock by hand, which is what makes ticks happen.
 */
#include "client/controls/bar_world_recorder.h"
#include "components/ui/action_bar/action_bar_state.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "components/game/player/character_input_rules.h"
#include "imports/item_balance.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/intent_items.h"

using namespace vorthune;
using engine::e2d::LogicalKey;

namespace action_bar_state_test {

constexpr int64_t kHealthPotion = 990288;
constexpr int64_t kMana = 990289;
constexpr int64_t kOtherHealth = 990290;
constexpr int64_t kSword = 990500;
constexpr int64_t kGem = 990501;

// The potion rows of the item table for the length of a test.
struct BarPotionRows {
  // The item table is reached through a static call and outlives the test, so the rows go in here
  // and come out in the destructor; rows left behind would still be there for the next test.
  BarPotionRows() {
    add(kHealthPotion, 50, 0);
    add(kMana, 0, 40);
    add(kOtherHealth, 80, 0);
  }
  ~BarPotionRows() {
    for (int64_t id : {kHealthPotion, kMana, kOtherHealth}) ItemBalanceData::byId().erase(id);
  }
  // All three rows have the kind healing. They differ only in id and amounts, so it is the amounts
  // that tell a mana potion (0 and 40) from a health potion (50 and 0).
  void add(int64_t id, int64_t hp, int64_t mana) {
    ItemBalanceEntry e;
    e.id = id;
    e.kind = ItemKind::healing;
    e.healHp = hp;
    e.healMana = mana;
    ItemBalanceData::byId().set(id, e);
  }
};

// A character, its bag, its spells and the two sync doors, all recorded.
struct BarWorld {
  // Declared first, so it exists before the bar and is destroyed after it. Time stands still until
  // a test advances it.
  engine::VirtualExecutor ex;
  BarPotionRows rows;
  bool bound = true;
  std::vector<ActionBarItem> bag;
  std::vector<ActionBarItem> equipment;
  // Filled by a successful cast and emptied only by the test: advancing the clock does not end a
  // cooldown.
  std::set<int64_t> cooling;
  std::set<int64_t> engaged;
  bool castSucceeds = true;
  std::vector<std::string> log;
  // One entry for each write and each intent, so the sizes count how often the bar synced.
  std::vector<HotbarLocalSnapshot> stored;
  std::vector<std::shared_ptr<const SetHotbarIntent>> sent;
  // The lambdas capture this and the bar keeps a pointer to the recorder, so a BarWorld must stay
  // where it was built. The order matters too: the recorder comes before the bar that uses it.
  BarWorldRecorder world{ports()};
  ActionBarState bar{&world};

  TestBarPorts ports() {
    TestBarPorts p;
    p.characterBound = [this] { return bound; };
    p.bag = [this] { return bag; };
    p.equipment = [this] { return equipment; };
    p.useInventoryItem = [this](int64_t i) {
      log.push_back("use " + std::to_string(i));
      return true;
    };
    p.equipInventoryItem = [this](int64_t i) {
      log.push_back("equip " + std::to_string(i));
      return true;
    };
    // Ports not set here, such as canAfford and lacksNeededTarget, fall to the recorder's
    // defaults, so only the fields above can stand in the way of a spell.
    p.spellKnown = [](int64_t) { return true; };
    p.cast = [this](int64_t id) {
      log.push_back("cast " + std::to_string(id));
      // The cooldown shows before cast even returns, so a hold sees it on its very next tick.
      if (castSucceeds) cooling.insert(id);
      return castSucceeds;
    };
    // A cast that fails while nothing cools has no reason to give. That is how a test reaches the
    // diagnostics line instead of the banner.
    p.castRefusal = [this](int64_t id) -> std::optional<std::string> {
      if (cooling.count(id)) return "Not ready";
      return std::nullopt;
    };
    p.castDiagnostics = [](int64_t id) { return "[VYRE-DIAG] cast " + std::to_string(id); };
    p.isOnCooldown = [this](int64_t id) { return cooling.count(id) > 0; };
    p.spellEngaged = [this](int64_t id) { return engaged.count(id) > 0; };
    p.banner = [this](const std::string& t) { log.push_back("banner " + t); };
    p.uiSound = [this](const std::string& s) { log.push_back("sound " + s); };
    p.debugLine = [this](const std::string& l) { log.push_back(l); };
    p.saveLocal = [this](const HotbarLocalSnapshot& s) { stored.push_back(s); };
    p.submitIntent = [this](const SimIntentPtr& i) {
      sent.push_back(intentAs<SetHotbarIntent>(i));
      return true;
    };
    p.simActorId = [] { return std::string("actor-7"); };
    return p;
  }
  // Copies the slots into a vector, the form the snapshots and intents carry, so the two can be
  // compared directly.
  std::vector<std::optional<int64_t>> slots() const { return {bar.slots.begin(), bar.slots.end()}; }
};

LogicalKey keypad(int digit) { return LogicalKey{uint32_t(0xffb0 + digit)}; }
LogicalKey digitKey(int digit) { return LogicalKey::character(char('0' + digit)); }

TEST(ActionBarKeys, DigitsAndKeypadMapToSlotsAndLabels) {
  struct Case {
    LogicalKey key;
    std::optional<int64_t> slot;
  };
  // Digits 1 to 9 map to the slot one below them, and 0 stands for the tenth: 1 gives slot 0, 9
  // gives slot 8, 0 gives slot 9. The keypad follows the same rule.
  const Case cases[] = {{digitKey(1), 0}, {digitKey(9), 8}, {digitKey(0), 9}, {keypad(0), 9},
                        {keypad(5), 4},   {LogicalKey::character('q'), std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ActionBarState::slotIndexForKey(c.key), c.slot) << c.key.keyval;
  EXPECT_EQ(ActionBarState::hotkeyLabel(0), "1");
  EXPECT_EQ(ActionBarState::hotkeyLabel(9), "0");
  EXPECT_EQ(ActionBarState::hotkeyLabel(10), "");
  EXPECT_EQ(ActionBarState::hotkeyLabel(-1), "");
  EXPECT_EQ(ActionBarState::potionKindForKey(LogicalKey::character('r')), PotionCarryKind::health);
  EXPECT_EQ(ActionBarState::potionKindForKey(LogicalKey::character('e')), PotionCarryKind::mana);
  EXPECT_TRUE(character_rules::isPullLootKey(LogicalKey::character('q')));
}

TEST(ActionBarKeys, LegacyLayoutsAreExactlyTen) {
  using L = std::vector<std::optional<int64_t>>;
  // Fills the list up to ten with empty slots, since the length is part of what is checked.
  auto pad = [](L l) {
    l.resize(10);
    return l;
  };
  EXPECT_TRUE(ActionBarState::isLegacyDefaultHotbar(pad({9001, 9003, 9002, 9004})));
  EXPECT_TRUE(ActionBarState::isLegacyDefaultHotbar(pad({})));
  EXPECT_TRUE(ActionBarState::isLegacyDefaultHotbar(pad({288, 289})));
  EXPECT_TRUE(ActionBarState::isLegacyDefaultHotbar(pad({9001, 288, 289})));
  EXPECT_FALSE(ActionBarState::isLegacyDefaultHotbar(pad({9001, 9002, 9003, 9004, 288})));
  EXPECT_FALSE(ActionBarState::isLegacyDefaultHotbar(pad({9002})));
  // Nine empty slots are no legacy layout, although ten empty ones are.
  L nine(9);
  EXPECT_FALSE(ActionBarState::isLegacyDefaultHotbar(nine));
  L eleven(11);
  EXPECT_FALSE(ActionBarState::isLegacyDefaultHotbar(eleven));
}

TEST(ActionBarEdits, BindClampsSlotsAndSendsPotionsToTheirBinding) {
  BarWorld w;
  // A slot out of range goes to the nearest end: 15 becomes 9 and -2 becomes 0.
  w.bar.bindItem(9005, 15);
  w.bar.bindItem(9006, -2);
  EXPECT_EQ(w.bar.slots[9], 9005);
  EXPECT_EQ(w.bar.slots[0], 9006);

  // The slot is filled first to show that binding a potion to it leaves 9007 in place and sets
  // only the potion binding.
  w.bar.slots[3] = 9007;
  w.bar.bindItem(kHealthPotion, 3);
  EXPECT_EQ(w.bar.slots[3], 9007);
  EXPECT_EQ(w.bar.healthPotionItemId, kHealthPotion);

  w.bar.bindPotionItem(kMana, PotionCarryKind::health);  // the wrong kind
  EXPECT_EQ(w.bar.healthPotionItemId, kHealthPotion);
  EXPECT_FALSE(w.bar.manaPotionItemId);

  // Binding into the selected slot also ends the selection.
  w.bar.selectSlot(4);
  w.bar.bindItem(kSword, 4);
  EXPECT_FALSE(w.bar.selectedSlot);
}

TEST(ActionBarEdits, MoveSwapsOnlyAFilledSource) {
  BarWorld w;
  w.bar.slots[5] = 9003;
  // An empty source refuses the move; a plain swap would have wiped 9003 out of slot 5.
  EXPECT_FALSE(w.bar.moveSlot(2, 5));
  EXPECT_EQ(w.bar.slots[5], 9003);
  w.bar.slots[2] = 9001;
  w.bar.slots[5].reset();
  EXPECT_TRUE(w.bar.moveSlot(2, 5));
  EXPECT_EQ(w.bar.slots[5], 9001);
  EXPECT_FALSE(w.bar.slots[2]);
  EXPECT_FALSE(w.bar.moveSlot(5, 5));
  EXPECT_FALSE(w.bar.moveSlot(5, 10));
  w.bar.tryAutoBindSpell(9001);  // already bound: nothing
  // Slot 5 holds 9001 and the rest are empty, so the new spell lands in the first free slot, 0.
  w.bar.tryAutoBindSpell(9020);
  EXPECT_EQ(w.bar.slots[0], 9020);
}

TEST(ActionBarSync, OneEditIsOneStoreWriteAndOneIntentEachItsOwnCopy) {
  BarWorld w;
  w.bar.bindItem(9002, 1);
  ASSERT_EQ(w.stored.size(), 1u);
  ASSERT_EQ(w.sent.size(), 1u);
  const auto expected = w.slots();
  EXPECT_EQ(w.stored[0].slots, expected);
  EXPECT_TRUE(w.stored[0].hasPotionBinds);
  EXPECT_EQ(w.sent[0]->slots, expected);
  EXPECT_EQ(w.sent[0]->actorId, "actor-7");
  EXPECT_TRUE(w.sent[0]->includesPotionBinds);
  // Different buffers prove that the snapshot and the intent do not share one list.
  EXPECT_NE(w.sent[0]->slots.data(), w.stored[0].slots.data());
  // Later edits never reach what was already handed out.
  w.bar.clearSlot(1);
  EXPECT_EQ(w.stored[0].slots[1], 9002);
  EXPECT_EQ(w.sent[0]->slots[1], 9002);
  EXPECT_EQ(w.sent.size(), 2u);

  // Before a world is bound the change stays local and in the store.
  w.bound = false;
  // The third write follows the bind and the clear above; the count of intents stays at two.
  w.bar.bindItem(9003, 2);
  EXPECT_EQ(w.stored.size(), 3u);
  EXPECT_EQ(w.sent.size(), 2u);
}

TEST(ActionBarSync, AuthoritativeHotbarIsAppliedWithoutEcho) {
  BarWorld w;
  // Both bindings are given the health potion on purpose, to see that each one checks the kind.
  // Nothing may be stored or sent, or the bar would answer a layout it was just given with an edit
  // of its own.
  w.bar.applyAuthoritativeHotbar(kHealthPotion, kHealthPotion,
                                 std::vector<std::optional<int64_t>>{9004, std::nullopt, 9001});
  EXPECT_TRUE(w.stored.empty());
  EXPECT_TRUE(w.sent.empty());
  EXPECT_EQ(w.bar.slots[0], 9004);
  EXPECT_EQ(w.bar.slots[2], 9001);
  EXPECT_EQ(w.bar.healthPotionItemId, kHealthPotion);
  EXPECT_FALSE(w.bar.manaPotionItemId);  // a health potion is no mana bind
  EXPECT_FALSE(w.bar.applyingAuthoritative);

  // No list at all still means ten empty slots: 9004 and 9001 do not linger.
  w.bar.applyAuthoritativeHotbar(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(w.slots(), std::vector<std::optional<int64_t>>(10));
}

TEST(ActionBarSync, AThrowingApplyLeavesTheFlagClear) {
  // Throws from notify(), which the apply calls while its flag is still up. Were the flag left
  // set, the later bind would be taken for part of the apply and not be sent.
  struct ThrowingBar : ActionBarState {
    using ActionBarState::ActionBarState;
    bool fail = true;
    void notify() override {
      if (fail) throw std::runtime_error("listener failed");
    }
  };
  BarWorld w;
  ThrowingBar bar(&w.world);
  EXPECT_THROW(bar.applyAuthoritativeHotbar(std::nullopt, std::nullopt, std::vector<std::optional<int64_t>>{9002}),
               std::runtime_error);
  EXPECT_FALSE(bar.applyingAuthoritative);
  bar.fail = false;
  bar.bindItem(9003, 0);  // later edits sync again
  EXPECT_EQ(w.sent.size(), 1u);
}

TEST(ActionBarUse, RefusedCastsReportAndSoundOnlyWhileCooling) {
  BarWorld w;
  w.bar.slots[0] = 9001;
  w.castSucceeds = false;
  EXPECT_FALSE(w.bar.activateSlot(0));
  // Without a cooldown the refusal has no text, so the player hears and sees nothing and only the
  // debug line is written.
  EXPECT_EQ(w.log, (std::vector<std::string>{"cast 9001", "[VYRE-DIAG] cast 9001"}));
  w.log.clear();
  w.cooling.insert(9001);
  EXPECT_FALSE(w.bar.activateSlot(0));
  EXPECT_EQ(w.log, (std::vector<std::string>{"cast 9001", "banner Not ready", "sound ui/not_ready"}));
}

TEST(ActionBarUse, ItemSlotsUseEquipOrRefuseByKind) {
  BarWorld w;
  w.bag = {{kSword, "Weapon", 1}, {kGem, "BlessedGem", 3}, {kHealthPotion, "HealingItem", 4}};
  w.bar.slots[0] = kSword;
  w.bar.slots[1] = kGem;
  w.bar.slots[2] = 990777;  // not in the bag
  EXPECT_TRUE(w.bar.activateSlot(0));
  EXPECT_FALSE(w.bar.activateSlot(1));
  EXPECT_FALSE(w.bar.activateSlot(2));
  EXPECT_FALSE(w.bar.activateSlot(3));  // empty
  // The 0 is the sword's place in the bag, not its slot or id. The missing item and the empty slot
  // leave no trace in the log.
  EXPECT_EQ(w.log, (std::vector<std::string>{"equip 0", "banner Open inventory, select gem, tap a weapon"}));
  EXPECT_EQ(w.bar.countInInventory(kHealthPotion), 4);
  EXPECT_EQ(w.bar.countInInventory(kGem), 1);  // gems count one per row
  EXPECT_EQ(w.bar.countInInventory(9001), 0);
  w.bound = false;
  EXPECT_FALSE(w.bar.activateSlot(0));
}

TEST(ActionBarUse, APotionBoundButGoneFallsBackToTheFirstOfItsKind) {
  BarWorld w;
  w.bag = {{kMana, "HealingItem", 2}, {kOtherHealth, "HealingItem", 3}};
  w.bar.healthPotionItemId = kHealthPotion;  // none carried
  EXPECT_EQ(w.bar.effectivePotionClassId(PotionCarryKind::health), kOtherHealth);
  EXPECT_EQ(w.bar.potionCarriedCount(PotionCarryKind::health), 3);
  EXPECT_TRUE(w.bar.activatePotionSlot(PotionCarryKind::health));
  // The other health potion is the second row of the bag, behind the mana potion, hence index 1.
  EXPECT_EQ(w.log, (std::vector<std::string>{"use 1"}));
  // No potion of the kind: a tap selects the potion slot, a second one clears it.
  w.bag.clear();
  w.bar.tapPotionSlot(PotionCarryKind::mana);
  EXPECT_EQ(w.bar.selectedPotionKind, PotionCarryKind::mana);
  w.bar.tapPotionSlot(PotionCarryKind::mana);
  EXPECT_FALSE(w.bar.selectedPotionKind);
}

TEST(HoldToCast, FirstTickAt50MsThenWaitsForTheCooldownOr20Ticks) {
  BarWorld w;
  w.bar.slots[0] = 9001;
  bool held = true;
  // The press casts at once, before any time passes; the callback is asked again on later ticks.
  w.bar.autoCast().pressKey(0, [&] { return held; });
  // The press itself, and the spell's first cast names it.
  EXPECT_EQ(w.log, (std::vector<std::string>{"cast 9001", "banner 1: Light Healing"}));
  w.log.clear();
  // Zero means a cast is waiting for its cooldown to show and no tick has passed; an empty value
  // means nothing is waited for.
  EXPECT_EQ(w.bar.autoCast().pendingTicks(0), 0);
  // The cooldown shows at once: the first tick drops the pending count, the
  // next ones try and are refused until it ends.
  w.ex.advanceMs(49);
  EXPECT_EQ(w.bar.autoCast().pendingTicks(0), 0);
  w.ex.advanceMs(1);
  EXPECT_FALSE(w.bar.autoCast().pendingTicks(0));
  // Four ticks pass, and none of them reaches cast while the spell cools.
  w.ex.advanceMs(200);
  EXPECT_TRUE(w.log.empty());
  w.cooling.clear();
  w.ex.advanceMs(50);
  EXPECT_EQ(w.log, (std::vector<std::string>{"cast 9001"})) << "named once only";

  // A cast whose cooldown never shows frees the slot after 20 ticks.
  w.log.clear();
  // Swapping the port takes effect at once, because the recorder looks it up on each call. This
  // version no longer marks the spell as cooling.
  w.world.ports.cast = [&](int64_t id) {
    w.log.push_back("cast " + std::to_string(id));
    return true;
  };
  w.cooling.clear();  // the last cast's cooldown never shows now
  w.ex.advanceMs(50);
  const size_t before = w.log.size();
  // With the tick above this makes 20 ticks without a cast. Of the next two, exactly one casts.
  w.ex.advanceMs(50 * 19);
  EXPECT_EQ(w.log.size(), before);
  w.ex.advanceMs(50 * 2);
  EXPECT_EQ(w.log.size(), before + 1);
  // Letting go does not end the hold by itself; the next tick asks and then drops it.
  held = false;
  w.ex.advanceMs(50);
  EXPECT_FALSE(w.bar.autoCast().isHolding(0));
}

TEST(HoldToCast, ItemsAndBusySpellsRunOnceWithoutAHold) {
  BarWorld w;
  w.bag = {{kSword, "Weapon", 1}};
  w.bar.slots[0] = kSword;
  w.bar.slots[1] = 9030;
  w.engaged.insert(9030);
  w.bar.autoCast().pressKey(0, [] { return true; });
  w.bar.autoCast().pressKey(1, [] { return true; });
  // Long enough for ten ticks, so a hold would have shown up as further casts or equips.
  w.ex.advanceMs(500);
  EXPECT_EQ(w.log, (std::vector<std::string>{"equip 0", "cast 9030", "banner 2: Inferno"}));
  EXPECT_FALSE(w.bar.autoCast().isHolding(0));
  EXPECT_FALSE(w.bar.autoCast().isHolding(1));
}

TEST(HoldToCast, APanelOpeningStopsTheHoldAtTheNextTick) {
  BarWorld w;
  w.bar.slots[2] = 9002;
  // A failed cast starts no wait for a cooldown, so every tick is free to try again.
  w.castSucceeds = false;  // keeps trying every tick
  w.bar.autoCast().pressKey(2, [&] { return !w.bar.hotkeysSuspended; });
  w.ex.advanceMs(100);
  // The press reports its refusal; the two ticks try silently.
  EXPECT_EQ(w.log, (std::vector<std::string>{"cast 9002", "[VYRE-DIAG] cast 9002", "cast 9002", "cast 9002"}));
  w.bar.hotkeysSuspended = true;
  w.ex.advanceMs(50);
  EXPECT_FALSE(w.bar.autoCast().isHolding(2));
  EXPECT_EQ(w.log.size(), 4u);
  // Ends a slot whose hold is already gone.
  w.bar.autoCast().end(2);

  // A slot that turns into an item while held ends its hold at the next tick.
  w.bar.hotkeysSuspended = false;
  // No key check is passed, so it is the change to an item that ends this hold.
  w.bar.autoCast().begin(2);
  w.bar.slots[2] = kSword;
  w.ex.advanceMs(50);
  EXPECT_FALSE(w.bar.autoCast().isHolding(2));
  w.bar.autoCast().endAll();
  w.ex.runReady();
}
}  // namespace action_bar_state_test
