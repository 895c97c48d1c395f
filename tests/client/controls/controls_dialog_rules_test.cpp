/*
 * Checks the rules behind the auto-hunt dialog and toggle, loot filter, bind popup, spellbook and
 * action bar by calling them directly, with no view mounted. Some rules take a draft and return a
 * changed copy, others write into an ActionBarState or fields passed by reference, so a test reads
 * as one sequence whose later expectations rest on the state earlier lines left. Calls into the
 * game are callbacks the tests fill, often writing to a log whose order is compared. Where work is
 * queued or timed, a VirtualExecutor stands first and is driven by hand. Rows put in the shared
 * item table and files on disk are removed again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/controls/auto_hunt_recorders.h"
#include "components/ui/auto_hunt/auto_hunt_settings_model.h"
#include "components/ui/controls/controls_text_rules.h"
#include "imports/item_balance.h"
#include "platform/runtime/executor.h"
#include "platform/store/preferences.h"

using namespace vorthune;
using engine::e2d::LogicalKey;
namespace keys = engine::ui::keys;

namespace controls_dialog_rules_test {

constexpr int64_t kDialogManaPotion = 990389;

// Puts a mana potion into the process-wide item table for as long as the object lives. With
// healMana set and healHp left at its default, the row is what makes the popup treat the id as a
// mana potion, so it has to exist before the first key is sent.
struct DialogManaRow {
  DialogManaRow() {
    ItemBalanceEntry e;
    e.id = kDialogManaPotion;
    e.kind = ItemKind::healing;
    e.healMana = 40;
    ItemBalanceData::byId().set(e.id, e);
  }
  ~DialogManaRow() { ItemBalanceData::byId().erase(kDialogManaPotion); }
};

// Returns a pointer into the given vector, or null when no row has the key, so it serves both as a
// lookup and as a test for a row's presence. The pointer dies with the vector: a call on a
// temporary, as in rowOf(autoHuntRows(d, false), ...), may be compared with null but not kept.
const AutoHuntRow* rowOf(const std::vector<AutoHuntRow>& rows, const std::string& key) {
  for (const auto& r : rows)
    if (r.key == key) return &r;
  return nullptr;
}

TEST(AutoHuntDialog, DefaultsAndZeroTexts) {
  AutoHuntSettings d;
  auto rows = autoHuntRows(d, false);
  struct Case {
    const char* key;
    const char* text;
  };
  for (const Case& c : {Case{"auto-hunt-range", "5 tiles"}, Case{"auto-hunt-return", "20 s"},
                        Case{"auto-hunt-hp-potion", "50%"}, Case{"auto-hunt-mp-potion", "30%"},
                        Case{"auto-hunt-enemy-threshold", "3 or more"}, Case{"auto-hunt-count-range", "3 tiles"}}) {
    const AutoHuntRow* r = rowOf(rows, c.key);
    // A missing row has to end the test here, because the next line dereferences the pointer.
    ASSERT_TRUE(r) << c.key;
    EXPECT_EQ(r->valueText, c.text) << c.key;
  }
  // A default draft has no healing spell and no party healing, so the rows that depend on them are
  // left out rather than shown disabled.
  EXPECT_FALSE(rowOf(rows, "auto-hunt-heal-threshold"));
  EXPECT_FALSE(rowOf(rows, "auto-hunt-heal-party-spells"));
  EXPECT_FALSE(rowOf(rows, "auto-hunt-heal-party-threshold"));
  EXPECT_EQ(rowOf(rows, "auto-hunt-hp-potion")->divisions(), 19);

  // Each call returns a new draft, so the result is assigned back. The rows built above still
  // carry the default texts and are built again before they are read.
  d = autoHuntWithSlider(d, "auto-hunt-return", 0);
  d = autoHuntWithSlider(d, "auto-hunt-hp-potion", 0);
  // The party threshold has no row at this point, yet its key is still accepted and the value
  // limited: 0 becomes 5, whereas for the potion 0 is kept and means Off.
  d = autoHuntWithSlider(d, "auto-hunt-heal-party-threshold", 0);
  rows = autoHuntRows(d, false);
  EXPECT_EQ(rowOf(rows, "auto-hunt-return")->valueText, "Never");
  EXPECT_EQ(rowOf(rows, "auto-hunt-hp-potion")->valueText, "Off");
  EXPECT_EQ(d.healPartyHpPercent, 5);  // never below 5 %
  // A value past the end of the slider gives 5, not 9.6 rounded to 10.
  EXPECT_EQ(autoHuntWithSlider(d, "auto-hunt-range", 9.6).targetRangeTiles, 5);
}

TEST(AutoHuntDialog, HealRowsFollowTheDraftAndHiddenFieldsStay) {
  AutoHuntSettings d;
  // The first id goes into healSpellId and the rest into the fallbacks, both written through
  // references. Here that means 9991 and an empty fallback list, which is enough to bring up the
  // threshold row.
  autoHuntSetPriority({9991}, d.healSpellId, d.selfHealFallbackSpellIds);
  auto rows = autoHuntRows(d, false);
  ASSERT_TRUE(rowOf(rows, "auto-hunt-heal-threshold"));
  EXPECT_EQ(rowOf(rows, "auto-hunt-heal-threshold")->valueText, "60%");
  d = autoHuntWithSwitch(d, "auto-hunt-heal-party", true);
  d.healPartySpellIds = {9034};
  EXPECT_TRUE(rowOf(autoHuntRows(d, false), "auto-hunt-heal-party-threshold"));
  d = autoHuntWithSwitch(d, "auto-hunt-heal-party", false);
  EXPECT_FALSE(rowOf(autoHuntRows(d, false), "auto-hunt-heal-party-spells"));
  // Switching party healing off hides its rows but keeps the chosen spells, so 9034 is still there
  // if the switch goes on again.
  EXPECT_EQ(d.healPartySpellIds, std::vector<int64_t>{9034});
  autoHuntSetPriority({}, d.healSpellId, d.selfHealFallbackSpellIds);
  EXPECT_FALSE(rowOf(autoHuntRows(d, false), "auto-hunt-heal-threshold"));
}

TEST(AutoHuntDialog, PriorityListsEditMainAndFallbacksTogether) {
  AutoHuntSettings d;
  d.areaSpellId = 9003;
  d.areaFallbackSpellIds = {9004, 9005};
  // Main spell and fallbacks are edited as one list, in order of priority, and split again by
  // autoHuntSetPriority.
  auto list = autoHuntPriority(d.areaSpellId, d.areaFallbackSpellIds);
  EXPECT_EQ(list, (std::vector<int64_t>{9003, 9004, 9005}));
  // Removing the main spell promotes the first fallback: {9003, 9004, 9005} without index 0 is
  // {9004, 9005}, which splits into main 9004 and fallbacks {9005}.
  autoHuntSetPriority(autoHuntRemoveAt(list, 0), d.areaSpellId, d.areaFallbackSpellIds);
  EXPECT_EQ(d.areaSpellId, 9004);
  EXPECT_EQ(d.areaFallbackSpellIds, std::vector<int64_t>{9005});
  // Index 2 trades places with index 1. Index 0 has nothing above it and an index past the end
  // names no entry, so those calls return the list as it came.
  EXPECT_EQ(autoHuntMoveUp({1, 2, 3}, 2), (std::vector<int64_t>{1, 3, 2}));
  EXPECT_EQ(autoHuntMoveUp({1, 2, 3}, 0), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(autoHuntRemoveAt({1}, 5), std::vector<int64_t>{1});
  autoHuntSetPriority({}, d.areaSpellId, d.areaFallbackSpellIds);
  EXPECT_FALSE(d.areaSpellId);
  // The caps: no drop-down at 5 (10 for keep-active) or with everything chosen.
  EXPECT_TRUE(autoHuntAddable({1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}, kAutoHuntPriorityCap).empty());
  // The order of the chosen ids does not matter, what counts is that no offered id is left.
  EXPECT_TRUE(autoHuntAddable({1, 2}, {2, 1}, kAutoHuntPriorityCap).empty());
  // Five chosen ids are below this list's cap of ten, so a drop-down remains. It leaves out 1,
  // which is already chosen, and keeps the offered order.
  EXPECT_EQ(autoHuntAddable({1, 2, 3, 4, 5}, {1, 6, 7}, kAutoHuntKeepActiveCap), (std::vector<int64_t>{6, 7}));
}

TEST(AutoHuntDialog, OfferedListsFollowTheirRules) {
  // The callback answers true for 9991 alone, and that id then turns up under healing and
  // keep-active. An id may land in several lists, as 9035 does in three, or in none of those
  // checked, as 9037 and 9059.
  auto o = autoHuntOfferedSpells({9035, 9034, 9036, 9037, 9059, 9991},
                                 [](int64_t id) { return id == 9991; });
  EXPECT_EQ(o.healing, (std::vector<int64_t>{9035, 9991}));
  EXPECT_EQ(o.partyHealing, (std::vector<int64_t>{9035, 9034}));
  EXPECT_EQ(o.keepActive, (std::vector<int64_t>{9035, 9036, 9991}));
  // With no ids there is nothing to ask the callback about, so a null one is accepted.
  EXPECT_TRUE(autoHuntOfferedSpells({}, nullptr).healing.empty());
}

TEST(AutoHuntToggle, FirstTapOpensSetupAndOnlySaveStarts) {
  engine::VirtualExecutor ex;
  // Runs the whole sequence once with a dialog that returns settings and once with one that is
  // dismissed.
  for (bool saves : {true, false}) {
    SCOPED_TRACE(saves);
    std::vector<std::string> log;
    bool prompted = false;
    ToggleAnswers port;
    port.running = [] { return false; };
    port.start = [&] { log.push_back("start"); };
    port.stop = [&] { log.push_back("stop"); };
    // Answers true once and false from then on. The flag lives outside the callback so that the
    // test can offer the prompt a second time further down.
    port.takeFirstSetupPrompt = [&] {
      bool first = !prompted;
      prompted = true;
      return engine::Future<bool>::value(first);
    };
    port.openSettings = [&] {
      log.push_back("dialog");
      // A dismissed dialog is an empty optional. The toggle starts on a value and does nothing on
      // an empty one, even though the value holds plain defaults.
      return engine::Future<std::optional<AutoHuntSettings>>::value(saves ? std::optional(AutoHuntSettings{})
                                                                           : std::nullopt);
    };
    auto hunt = std::make_shared<AutoHuntToggleRecorder>(port);
    autoHuntToggleTap(hunt);
    // The answers come as futures, so the log is read after the executor has run what they set
    // off.
    ex.runUntilIdle();
    EXPECT_EQ(log, saves ? (std::vector<std::string>{"dialog", "start"}) : std::vector<std::string>{"dialog"});
    log.clear();
    autoHuntToggleTap(hunt);  // the prompt is not offered again
    ex.runUntilIdle();
    // The prompt was used up by the first tap, so this one starts at once, also in the round where
    // the dialog was dismissed.
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    log.clear();
    autoHuntToggleLongPress(hunt);
    ex.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"dialog"});  // never starts or stops
    // While the hunt runs, a long press still opens the dialog and a tap stops the hunt instead of
    // starting it.
    hunt->a.running = [] { return true; };
    log.clear();
    autoHuntToggleLongPress(hunt);
    autoHuntToggleTap(hunt);
    ex.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"dialog", "stop"}));
    // A toggle gone by the time the prompt is answered opens no dialog.
    prompted = false;
    hunt->a.running = [] { return false; };
    log.clear();
    // The shared flag tells whether the toggle still exists. With false the prompt is answered but
    // leads to neither dialog nor start.
    autoHuntToggleTap(hunt, std::make_shared<const bool>(false));
    ex.runUntilIdle();
    EXPECT_TRUE(log.empty());
  }
}

// The toggle's record is the character's: the setup prompt comes once per
// character, not once per game, and saved settings come back in the next
// game, also after the preferences file is read again from disk.
TEST(AutoHuntToggle, ThePromptAndSavedSettingsArePerCharacterAndOutliveAGame) {
  engine::VirtualExecutor ex;
  // mkdtemp writes the directory's name over the X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char pattern[] = "/tmp/vorthune-hunt-record-XXXXXX";
  const std::filesystem::path dir(mkdtemp(pattern));
  std::optional<std::string> playing = "save-a";
  // The records get a pointer to the id, not a copy. Assigning to playing therefore switches the
  // character under a record that already exists.
  const std::optional<std::string>* characterId = &playing;
  AutoHuntSettings chosen;
  chosen.targetRangeTiles = 3;
  chosen.hpPotionPercent = 70;
  {
    // The inner block ends the first preferences object and its records before the same file is
    // opened again, so what is read below comes from disk.
    engine::Preferences prefs(dir / "prefs.json");
    AutoHuntLocalStore store(prefs);
    AutoHuntSetupRecord firstGame(&store, characterId);
    EXPECT_FALSE(firstGame.settings());
    EXPECT_TRUE(firstGame.takeFirstSetupPrompt());
    EXPECT_FALSE(firstGame.takeFirstSetupPrompt());
    AutoHuntSetupRecord secondGame(&store, characterId);
    EXPECT_FALSE(secondGame.takeFirstSetupPrompt()) << "offered once per character, not per game";
    secondGame.saveSettings(chosen);
    playing = "save-b";
    EXPECT_TRUE(secondGame.takeFirstSetupPrompt()) << "another character has its own prompt";
    EXPECT_FALSE(secondGame.settings());
    // Settings stored before the prompt was ever offered hold it back.
    store.save("save-c", AutoHuntLocalSnapshot{chosen, false, false});
    // The snapshot for save-c holds settings and two false flags, so the stored settings by
    // themselves are enough to withhold the prompt.
    playing = "save-c";
    EXPECT_FALSE(secondGame.takeFirstSetupPrompt());
    // Work queued by the saves runs first, then the flush, then whatever the flush queued, so that
    // the file is complete before it is read again.
    ex.runUntilIdle();
    prefs.flush();
    ex.runUntilIdle();
  }
  engine::Preferences reread(dir / "prefs.json");
  AutoHuntLocalStore store(reread);
  playing = "save-a";
  AutoHuntSetupRecord afterRestart(&store, characterId);
  ASSERT_TRUE(afterRestart.settings());
  EXPECT_EQ(*afterRestart.settings(), chosen);
  EXPECT_FALSE(afterRestart.takeFirstSetupPrompt());
  // Without a store the record lasts for this game only.
  AutoHuntSetupRecord unstored(nullptr, characterId);
  // With a null store the used-up prompt is remembered in the record itself.
  EXPECT_TRUE(unstored.takeFirstSetupPrompt());
  EXPECT_FALSE(unstored.takeFirstSetupPrompt());
  std::filesystem::remove_all(dir);
}

TEST(LootFilterTexts, LaddersSummariesAndWands) {
  EXPECT_EQ(lootFilterGroupSummary(0), "Every group is picked up");
  EXPECT_EQ(lootFilterGroupSummary(4), "Group 4 and higher");
  EXPECT_EQ(lootFilterTierSummary(0), "Every material is picked up");
  EXPECT_EQ(lootFilterTierSummary(5), "Royal Steel and better");
  EXPECT_EQ(lootFilterTierTooltip(7), "Emerald");
  EXPECT_FALSE(lootFilterTierTooltip(0));
  // The first number is the step drawn and the second the chosen minimum: with 4 chosen, 3 is
  // excluded, 4 selected and 5 included.
  EXPECT_EQ(lootLadderLook(3, 4), LootLadderLook::excluded);
  EXPECT_EQ(lootLadderLook(4, 4), LootLadderLook::selected);
  EXPECT_EQ(lootLadderLook(5, 4), LootLadderLook::included);
  LootFilterConfig f;
  EXPECT_FALSE(lootFilterCanReset(f));
  f = lootFilterWithWand(lootFilterWithWand(f, "fire", false), "death", false);
  EXPECT_EQ(lootFilterWandSummary(f), "4 / 6 picked up");
  EXPECT_FALSE(lootFilterPicksWand(f, "fire"));
  EXPECT_TRUE(lootFilterCanReset(f));
  // Compares the whole config, so a wand switched off and on again may leave no trace. Otherwise
  // the reset would stay on offer with nothing to reset.
  EXPECT_EQ(lootFilterWithWand(lootFilterWithWand(f, "fire", true), "death", true), LootFilterConfig{});
  // An element the filter does not know changes nothing.
  EXPECT_EQ(lootFilterWithWand(f, "plasma", false), f);
  EXPECT_FALSE(lootFilterTwoColumns(639));
  EXPECT_TRUE(lootFilterTwoColumns(640));
  EXPECT_EQ(lootFilterWandLabel("lightning"), "Lightning");
}

TEST(BindPopup, KeysBindOrAreLeftAlone) {
  engine::VirtualExecutor ex;
  DialogManaRow row;
  ActionBarState bar;
  // Fills the ten slots with 9001 to 9010, so that no empty slot can be preferred and the choice
  // falls back to index 0.
  for (int64_t i = 0; i < 10; ++i) bar.slots[size_t(i)] = 9001 + i;
  EXPECT_EQ(hotbarPreferredSlot(bar), 0);  // all full, none selected
  auto r = hotbarBindPopupKey(bar, 9050, keys::enter);
  EXPECT_TRUE(r.handled && r.close);
  EXPECT_EQ(bar.slots[0], 9050);
  // A selected slot goes before that fallback. Indices count from 0 and labels from 1, so index 4
  // reads as 5.
  bar.selectSlot(4);
  EXPECT_EQ(hotbarBindButtonLabel(bar), "Bind to 5");
  EXPECT_EQ(hotbarPreferredSlot(bar), 4);

  // A mana potion: E binds it, R is not handled, a digit goes to its potion slot too.
  EXPECT_FALSE(hotbarBindPopupKey(bar, kDialogManaPotion, LogicalKey::character('r')).handled);
  EXPECT_FALSE(bar.manaPotionItemId);
  EXPECT_TRUE(hotbarBindPopupKey(bar, kDialogManaPotion, LogicalKey::character('e')).close);
  EXPECT_EQ(bar.manaPotionItemId, kDialogManaPotion);
  // Cleared so that the next check shows the digit setting the potion slot, not a value left over
  // from E.
  bar.manaPotionItemId.reset();
  hotbarBindPopupKey(bar, kDialogManaPotion, LogicalKey::character('3'));
  EXPECT_EQ(bar.manaPotionItemId, kDialogManaPotion);
  // Still 9001 + 2 from the loop: digit 3 did not put the potion into the third hotbar slot.
  EXPECT_EQ(bar.slots[2], 9003);

  EXPECT_FALSE(hotbarBindPopupKey(bar, 9050, LogicalKey::character('x')).handled);
  EXPECT_TRUE(hotbarBindPopupKey(bar, 9050, keys::escape).close);
  // The tenth slot belongs to key 0, and the message names the key, not the index.
  EXPECT_EQ(hotbarBindPopupLongPress(bar, 9), "Cleared slot 0");
  EXPECT_FALSE(bar.slots[9]);
  // A 500 wide screen gives 468, which is 32 less, while 1280 gives 520.
  EXPECT_EQ(hotbarBindPopupSize({500, 800}), (engine::ui::Size{468, 420}));
  EXPECT_EQ(hotbarBindPopupHint(std::nullopt, true), "Tap a slot to bind");
  EXPECT_EQ(hotbarBindPopupSize({1280, 720}), (engine::ui::Size{520, 380}));
}

TEST(Spellbook, BindsClearsMovesAndKnowsNothing) {
  engine::VirtualExecutor ex;
  ActionBarState bar;
  // The model works on this same bar: slots filled after it was built are the ones it binds,
  // clears and moves.
  SpellbookModel book{bar, {{9001, "Light Healing", true}, {9002, "Fire Bolt", false}, {9003, "Frost", false}}};
  for (int64_t i = 0; i < 10; ++i) bar.slots[size_t(i)] = 9100 + i;
  book.selectedId = 9002;
  EXPECT_EQ(book.bindPreferred(), "Bound Fire Bolt to 1");
  EXPECT_EQ(bar.slots[0], 9002);
  // Puts the spell in slots 0 and 6. The lookup reports 0, and clearing empties that slot while 6
  // keeps its copy.
  bar.slots[6] = 9002;
  EXPECT_EQ(book.boundSlot(9002), 0);  // the lowest of several
  EXPECT_EQ(book.clearBinding(), "Cleared Fire Bolt from 1");
  book.selectedId = 9003;
  bar.selectSlot(4);
  // Frost is bound nowhere, so the clear falls to the selected slot, which held 9104. Once that is
  // empty too, the next call has nothing to clear and says so.
  EXPECT_EQ(book.clearBinding(), "Cleared slot 5");  // whatever it held
  EXPECT_FALSE(bar.slots[4]);
  EXPECT_EQ(book.clearBinding(), "No hotkey bound for Frost");
  EXPECT_EQ(book.moveSlot(2, 6), "Moved slot 3 to 7");
  EXPECT_EQ(bar.slots[6], 9102);
  EXPECT_FALSE(book.moveSlot(4, 6));  // an empty source
  book.moveSelection(1);
  EXPECT_EQ(book.selectedId, 9001);  // wraps
  book.moveSelection(-1);
  EXPECT_EQ(book.selectedId, 9003);
  // A refusal text ends the attempt and becomes the message, so the null cast callback is never
  // reached.
  EXPECT_EQ(book.castSelected([](int64_t) { return std::optional<std::string>("Select a target first"); }, nullptr),
            "Select a target first");
  // A failed cast writes its diagnostics to the console; one that threw says what.
  std::vector<std::string> console;
  const auto write = [&console](const std::string& line) { console.push_back(line); };
  const auto diagnose = [](int64_t id) { return "diag spell=" + std::to_string(id); };
  EXPECT_EQ(book.castSelected(
                nullptr, [](int64_t) -> bool { throw std::runtime_error("no character"); }, diagnose, write),
            "Could not cast Frost (error)");
  // Light Healing carries the healing flag, and a healing spell whose cast returns false is
  // reported as full health. The successful cast after it adds no console line, which leaves the
  // two compared below.
  book.selectedId = 9001;
  EXPECT_EQ(book.castSelected(
                nullptr, [](int64_t) { return false; }, diagnose, write),
            "Already at full health");
  EXPECT_EQ(book.castSelected(
                nullptr, [](int64_t) { return true; }, diagnose, write),
            "Cast Light Healing");
  EXPECT_EQ(console, (std::vector<std::string>{"[VYRE-DIAG] cast threw spell=9003: no character", "diag spell=9001"}));

  SpellbookModel empty{bar, {}};
  EXPECT_EQ(spellbookKnownText(empty.visible.size()), "0 known");
  // Without any spells the selection falls back to 9001, and moving it has nowhere to go.
  EXPECT_EQ(empty.selected().id, 9001);
  empty.moveSelection(1);
  EXPECT_EQ(empty.selectedId, 9001);
}

// The detail pane's chips follow the spell's kind and numbers, in the
// pane's order; only what applies shows.
TEST(Spellbook, ChipsFollowTheSpell) {
  using Style = SpellbookChip::Style;
  // Builds a spell with id 9100 and range 6 and lets the tweak run last, so a case can override
  // the base, as the stun spell does with its id.
  auto spell = [](SpellKind kind, auto&& tweak) {
    SpellDef d;
    d.id = 9100;
    d.kind = kind;
    d.range = 6;
    tweak(d);
    return d;
  };
  struct Case {
    const char* name;
    SpellDef spell;
    int64_t mana;
    std::optional<std::string> hotkey;
    std::vector<SpellbookChip> want;
  };
  const Case cases[] = {
      {"a heal costs only mana", spell(SpellKind::heal, [](SpellDef&) {}), 50, std::nullopt, {{"Mana 20", Style::plain}}},
      {"too little mana is red", spell(SpellKind::heal, [](SpellDef&) {}), 19, std::nullopt, {{"Mana 20", Style::red}}},
      {"a chain names its reach and jumps",
       spell(SpellKind::attackChain, [](SpellDef& d) {
         // The chip counts the first target as well: 2 jumps read as Chains 3.
         d.needsTarget = true;
         d.chainJumps = 2;
       }),
       50, "3",
       {{"Mana 20", Style::plain}, {"Needs target", Style::plain}, {"Range 6", Style::plain},
        {"Chains 3", Style::plain}, {"Hotkey 3", Style::gold}}},
      {"a channel", spell(SpellKind::channel, [](SpellDef&) {}), 50, std::nullopt,
       {{"Mana 20", Style::plain}, {"Range 6", Style::plain}, {"Channel", Style::gold}}},
      {"the stun spell", spell(SpellKind::attackSingle, [](SpellDef& d) {
         d.id = 9009;
         d.buffDurationSeconds = 2.4;
       }),
       50, std::nullopt, {{"Mana 20", Style::plain}, {"Range 6", Style::plain}, {"Stun 2s", Style::gold}}},
      {"an effect over time", spell(SpellKind::eot, [](SpellDef& d) { d.manaPerSecond = 4; }), 50, std::nullopt,
       {{"Mana 20", Style::plain}, {"4 mana/2s", Style::gold}}},
      {"a haste with light", spell(SpellKind::buff, [](SpellDef& d) {
         // The radius is rounded, not cut: 4.6 shows as 5, just as the stun's 2.4 seconds show as
         // 2.
         d.speedBonus = 30;
         d.lightRadius = 4.6;
       }),
       50, "0", {{"Mana 20", Style::plain}, {"+30% speed", Style::gold}, {"Light 5", Style::gold}, {"Hotkey 0", Style::gold}}},
  };
  // Each spell costs 20 here, so 50 mana covers it and 19 turns the mana chip red.
  for (const auto& c : cases) EXPECT_EQ(spellbookChips(c.spell, 20, c.mana, c.hotkey), c.want) << c.name;
  const std::vector<std::pair<SpellKind, std::string>> kinds = {
      {SpellKind::heal, "Healing"},      {SpellKind::attackSingle, "Attack"}, {SpellKind::attackArea, "Area attack"},
      {SpellKind::attackChain, "Chain attack"}, {SpellKind::channel, "Channel"}, {SpellKind::buff, "Support"},
      {SpellKind::eot, "Effect over time"}};
  for (const auto& [k, label] : kinds) EXPECT_EQ(spellKindLabel(k), label);
}

TEST(Spellbook, TileHoldBindsAndTwoQuickTapsCast) {
  engine::VirtualExecutor ex;
  std::vector<std::string> log;
  SpellTileGestures g;
  g.onTap = [&] { log.push_back("tap"); };
  g.onDoubleTap = [&] { log.push_back("double"); };
  g.onHold = [&] { log.push_back("hold"); };
  g.pointerDown(1);
  // The hold fires while the finger is still down, and the release after it adds no tap.
  ex.advanceMs(1000);
  g.pointerUp(1);
  EXPECT_EQ(log, std::vector<std::string>{"hold"});
  log.clear();
  g.pointerDown(1);
  g.pointerDown(2);  // another finger is ignored
  g.pointerUp(2);
  g.pointerUp(1);
  // The first tap is reported at once instead of waiting for a second one. A second press 279 ms
  // later then reports a double in place of another tap.
  ex.advanceMs(279);
  g.pointerDown(1);
  g.pointerUp(1);
  EXPECT_EQ(log, (std::vector<std::string>{"tap", "double"}));
  log.clear();
  g.pointerDown(1);
  g.pointerUp(1);
  // At 281 ms the pair no longer counts as a double, and the cancelled press reports nothing of
  // its own.
  ex.advanceMs(281);
  g.pointerDown(1);
  g.pointerCancel(1);
  EXPECT_EQ(log, std::vector<std::string>{"tap"});
}

TEST(ActionBarLayout, NarrowRowsFitOrScroll) {
  auto a = actionBarRowLayout(500, 1);
  EXPECT_TRUE(a.narrow);
  EXPECT_FALSE(a.scrolls);
  // Ten slots of 44 and nine gaps of 6 take 494, which fits into 500. A width of 380 cannot hold
  // that, so the row scrolls and its slots are 48.
  EXPECT_EQ(a.slotSize, 44);
  auto b = actionBarRowLayout(380, 1);
  EXPECT_TRUE(b.scrolls);
  EXPECT_EQ(b.slotSize, 48);
  auto c = actionBarRowLayout(640, 1);
  EXPECT_FALSE(c.narrow);
  EXPECT_EQ(c.slotHeight, 56);
  // The wide row shares out its full width: (640 - 54) / 10 gives slots of 58.6.
  EXPECT_NEAR(c.slotSize * 10 + 9 * 6, 640, 1e-9);
}
}  // namespace controls_dialog_rules_test
