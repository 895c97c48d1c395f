/*
 * Drives the character select page through a whole entry host: a test puts saves in the host's
 * repository, opens the page from the welcome page, taps widgets by key, then checks both what is
 * shown and what was stored or opened. Loading, entering and deleting finish over several frames,
 * so steps wait with pumpUntil before the next check. Faults are brought in through the host's
 * keyring, its catalogue failure or the settings file, and when they are set matters, since it
 * decides which step meets them. The last tests call the label, paste and name matching rules
 * directly, without a page.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "components/ui/character_select/character_cards.h"
#include "components/ui/character_select/character_select_page.h"
#include "entry_test_support.h"
#include "imports/item_services.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/navigator.h"

using namespace vorthune;
using entrytest::EntryHost;
namespace find = engine::testing::find;

namespace {

// Both the creation time and lastPlayedAt are a fixed base plus playedMicros, so a larger value
// means played later and the order of the list does not hang on the clock.
CharacterSave selectTestSave(const char* name, int64_t playedMicros) {
  CharacterSave s = CharacterSave::createNew(name, {}, codec::WireTime{1734100000000000 + playedMicros});
  s.lastPlayedAt = codec::WireTime{1734100000000000 + playedMicros};
  return s;
}

// Waits for the page and also for its loading sign to go, as checks for cards or for the empty
// notice would otherwise run on a half-loaded list. A failed ASSERT here returns only from this
// helper; the calling test goes on.
void openSoloList(EntryHost& h) {
  h.mountWelcome();
  h.t.tap(find::byKey("welcome-solo-button"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("character-select-page")) &&
                                      !h.t.exists(find::byKey("character-select-loading")); }));
}

}  // namespace

TEST(CharacterSelect, EmptyListInvitesTheFirstAdventurer) {
  EntryHost h;
  openSoloList(h);
  EXPECT_TRUE(h.t.exists(find::byKey("character-select-empty")));
  EXPECT_TRUE(h.t.exists(find::text("No heroes yet.")));
  EXPECT_TRUE(h.t.exists(find::text("Create your first adventurer to begin.")));
  EXPECT_TRUE(h.t.exists(find::text("Choose your fate")));
  EXPECT_TRUE(h.t.exists(find::text("Each adventurer keeps their own world and story.")));
  EXPECT_FALSE(h.t.exists(find::textContaining("character-card-")));
  h.screenshot("entry_character_select_empty");
  // Back leaves for the welcome page.
  h.t.tap(find::byKey("character-select-back"));
  h.settle(4);
  EXPECT_FALSE(h.t.exists(find::byKey("character-select-page")));
  EXPECT_TRUE(h.t.exists(find::byKey("welcome-solo-button")));
}

TEST(CharacterSelect, CreateChoosesALandStoresItThenEntersAndReturnsToTheList) {
  EntryHost h;
  // An older save is stored first, so that the new character later has something to be sorted
  // against.
  h.await(h.repo->upsertSave(selectTestSave("Boromir", 0)));
  openSoloList(h);
  ASSERT_TRUE(h.t.exists(find::text("Boromir")));

  h.t.tap(find::byKey("character-select-create"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("create-character-dialog")); }));
  // Typed in lower case on purpose: the save is expected as "Aragorn", so the name is capitalised
  // on the way.
  h.t.enterText(find::byKey("create-name-field"), "aragorn");
  h.t.tap(find::byKey("create-submit"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("residency-picker")); }));
  // The button names the land picked at the moment. One is chosen before any tap, and tapping
  // another card changes only the choice; nothing is entered until confirm.
  EXPECT_EQ(h.t.textOf(find::byKey("residency-confirm")), "Live in Kaldvik");
  h.t.tap(find::byKey("residency-card-mainland"));
  EXPECT_EQ(h.t.textOf(find::byKey("residency-confirm")), "Live in Vyre Watch");
  h.t.tap(find::byKey("residency-confirm"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("fake-game-view")); }));
  h.settle(6);

  // The host keeps a record of each opened world, including the saves as they were stored at that
  // moment. Checking this record instead of the repository shows the order of events: stored
  // first, opened second.
  ASSERT_EQ(h.opened.size(), 1u);
  const auto& entry = h.opened[0];
  EXPECT_EQ(entry.save->name, "Aragorn");
  EXPECT_TRUE(entry.bootActive);
  EXPECT_EQ(entry.bootPlan, WorldEntryBoot::defaultPlan());  // solo: no connecting
  // The land was stored with the save before the world opened.
  bool found = false;
  for (const auto& s : entry.storedAtEntry) {
    if (s.name != "Aragorn") continue;
    found = true;
    // The flag must be there and be a true boolean; a missing flag would stop the test here before
    // the pointer is read. `found` catches the case where the loop meets no Aragorn at all and
    // would check nothing.
    const auto* chosen = s.world.storyFlags.if_contains("residence.chosen");
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->is_bool() && chosen->as_bool());
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(h.session->save()->name, "Aragorn");
  EXPECT_FALSE(h.marker.characterId());

  // Leaving the world: the overlay is gone, the session idle, the list reloaded.
  engine::ui::Navigator::of(h.t.find(find::byKey("fake-game-view"))).pop();
  // Popping the game view only starts the way back. The boot ends first and the list is loaded
  // after it, so each is waited for on its own.
  ASSERT_TRUE(h.pumpUntil([&] { return !h.boot.active(); }));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("character-card-" + h.opened[0].save->id)); }));
  EXPECT_EQ(h.session->save(), nullptr);
  auto saves = h.stored();
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[0].name, "Aragorn");
  // A smaller top is higher on the page: the character played last comes first, on the page as in
  // the stored order.
  EXPECT_LT(h.t.rectOf(find::byKey("character-card-" + saves[0].id)).top,
            h.t.rectOf(find::byKey("character-card-" + saves[1].id)).top);
  h.screenshot("entry_character_select_list");

  // Playing the older character brings it to the top of the reloaded list.
  h.t.tap(find::byKey("character-card-enter-" + saves[1].id));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("fake-game-view")); }));
  engine::ui::Navigator::of(h.t.find(find::byKey("fake-game-view"))).pop();
  ASSERT_TRUE(h.pumpUntil([&] { return !h.boot.active(); }));
  // `saves` is still the copy taken before this entry, so saves[1] goes on meaning Boromir even
  // though the stored order has turned round. The wait covers the reload, during which the old
  // order may still be shown.
  ASSERT_TRUE(h.pumpUntil([&] {
    return h.t.rectOf(find::byKey("character-card-" + saves[1].id)).top <
           h.t.rectOf(find::byKey("character-card-" + saves[0].id)).top;
  }));
  EXPECT_EQ(h.stored()[0].name, "Boromir");
}

TEST(CharacterSelect, CancelledCreateEntersNothing) {
  EntryHost h;
  openSoloList(h);
  h.t.tap(find::byKey("character-select-create"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("create-character-dialog")); }));
  h.t.enterText(find::byKey("create-name-field"), "Legolas");
  h.t.tap(find::byKey("create-cancel"));
  // Something that must not appear cannot be waited for, so a few frames are run to give a wrong
  // entry the time to show itself.
  h.settle(8);
  EXPECT_FALSE(h.t.exists(find::byKey("create-character-dialog")));
  EXPECT_FALSE(h.t.exists(find::byKey("residency-picker")));
  EXPECT_TRUE(h.opened.empty());
  EXPECT_TRUE(h.stored().empty());
  EXPECT_FALSE(h.boot.active());
}

TEST(CharacterSelect, AFailedEntryEndsTheCoverAndSaysWhyUnderTheList) {
  EntryHost h;
  h.await(h.repo->upsertSave(selectTestSave("Boromir", 0)));
  openSoloList(h);
  // Set after the list has loaded, so only the entry fails. The text of the exception is what the
  // player gets to read.
  h.catalogFailure = std::make_exception_ptr(std::runtime_error("Catalogues could not be read."));
  auto saves = h.stored();
  h.t.tap(find::byKey("character-card-enter-" + saves[0].id));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("character-select-error")); }));
  EXPECT_EQ(h.t.textOf(find::byKey("character-select-error")), "Catalogues could not be read.");
  // A failed entry has to take the boot cover down too, or it would lie over the message and the
  // list.
  EXPECT_FALSE(h.boot.active());
  EXPECT_FALSE(h.t.exists(find::byKey("world-entry-boot")));
  EXPECT_TRUE(h.opened.empty());
  // The page still works: the next entry goes in and clears the message.
  h.catalogFailure.reset();
  // Taps the card itself and not its enter button; both lead into the world.
  h.t.tap(find::byKey("character-card-" + saves[0].id));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("fake-game-view")); }));
}

TEST(CharacterSelect, ALocalStoreThatRefusesSaysSoUnderTheList) {
  // Creating with a damaged device key: said before the form, nothing made.
  {
    EntryHost h;
    // Written before the page opens, under the very name the repository uses for its key. Create
    // has to meet the bad key before it shows the form, so that no one fills in a character that
    // cannot be saved.
    h.await(h.keyring.write(SaveRepository::kKeyName, "bm90LWEta2V5"));
    openSoloList(h);
    h.t.tap(find::byKey("character-select-create"));
    ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("character-select-error")); }));
    EXPECT_EQ(h.t.textOf(find::byKey("character-select-error")),
              "The local save key in the desktop keyring is damaged; saves cannot be opened.");
    EXPECT_FALSE(h.t.exists(find::byKey("create-character-dialog")));
    EXPECT_TRUE(h.opened.empty());
    EXPECT_FALSE(h.boot.active());
    // The page below the message is still usable and shows its empty state.
    EXPECT_TRUE(h.t.exists(find::byKey("character-select-empty")));
  }
  // Deleting when the settings file cannot be written: the card stays.
  {
    EntryHost h;
    h.await(h.repo->upsertSave(selectTestSave("Boromir", 0)));
    openSoloList(h);
    const std::string id = h.stored()[0].id;
    h.t.tap(find::byKey("character-card-delete-" + id));
    ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("delete-character-dialog")); }));
    // No tap on the field comes first: the dialog opens with the field focused, and typing goes
    // straight into it.
    h.t.typeText("Boromir");
    h.t.pump();
    // The folder of the settings file is gone and a file holds its name.
    std::filesystem::remove_all(h.dir);
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // delete is confirmed. With a plain file where the folder was, nothing can be written beneath
    // that path.
    std::ofstream(h.dir) << "not a folder";
    h.t.tap(find::byKey("delete-character-confirm"));
    ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("character-select-error")); }));
    EXPECT_EQ(h.t.textOf(find::byKey("character-select-error")), "Could not write the save list to the settings file.");
    // The card may go only once the removal has been written; a failed write must leave the
    // character in the list.
    EXPECT_TRUE(h.t.exists(find::byKey("character-card-" + id)));
  }
}

// No keyring: Create says so, and how to mend it, before the form is filled;
// once the keyring is there the same page creates without a restart.
TEST(CharacterSelect, AMissingKeyringIsToldBeforeTheFormAndCreateWorksOnceItIsBack) {
  EntryHost h;
  openSoloList(h);
  // Switched off after the list has opened, so the first thing to run into it is the tap on
  // Create.
  h.keyring.unavailable = true;
  h.t.tap(find::byKey("character-select-create"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("character-select-error")); }));
  const std::string told = h.t.textOf(find::byKey("character-select-error"));
  // Two separate parts are looked for: what is needed, and what the player can do about it. The
  // full text is printed if either is absent.
  EXPECT_NE(told.find("Local saves need the desktop keyring"), std::string::npos) << told;
  EXPECT_NE(told.find("Unlock or start the keyring"), std::string::npos) << told;
  EXPECT_FALSE(h.t.exists(find::byKey("create-character-dialog")));
  h.screenshot("entry_keyring_missing");

  h.keyring.unavailable = false;
  h.t.tap(find::byKey("character-select-create"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("create-character-dialog")); }));
  // Opening the form takes the old message away; otherwise it would still be telling of a keyring
  // that is back.
  EXPECT_FALSE(h.t.exists(find::byKey("character-select-error")));
  h.t.enterText(find::byKey("create-name-field"), "Eowyn");
  h.t.tap(find::byKey("create-submit"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("residency-picker")); }));
  h.t.tap(find::byKey("residency-confirm"));
  ASSERT_TRUE(h.pumpUntil([&] { return !h.opened.empty(); }));
  EXPECT_EQ(h.opened[0].save->name, "Eowyn");
}

// A keyring lost while the form was filled: the failure is said under the
// list, and the next Create opens the form as the player left it.
TEST(CharacterSelect, AFormWhoseSaveFailedComesBackFilled) {
  EntryHost h;
  openSoloList(h);
  h.t.tap(find::byKey("character-select-create"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("create-character-dialog")); }));
  h.t.enterText(find::byKey("create-name-field"), "Eowyn");
  h.t.tap(find::byKey("create-submit"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("residency-picker")); }));
  // The first start's key is known; a store that now refuses every write.
  h.reopenStores();
  // The keyring goes away only after the form was submitted. Any earlier, and Create would have
  // stopped before the form, as in the test above.
  h.keyring.unavailable = true;
  h.t.tap(find::byKey("residency-confirm"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("character-select-error")); }));
  // A save that could not be stored must not be played, so no world opens.
  EXPECT_TRUE(h.opened.empty());

  h.keyring.unavailable = false;
  h.t.tap(find::byKey("character-select-create"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("create-character-dialog")); }));
  // The dialog is a new one, so the field's state is looked up afresh and not kept from the first
  // form.
  auto& field = h.t.stateOf<engine::ui::EditableTextState>(find::byType<engine::ui::EditableText>());
  EXPECT_EQ(field.controller().text(), "Eowyn");
  // Submitted without typing anything, so the text that was kept has to be enough to get through
  // the form.
  h.t.tap(find::byKey("create-submit"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("residency-picker")); }));
  h.t.tap(find::byKey("residency-confirm"));
  ASSERT_TRUE(h.pumpUntil([&] { return !h.opened.empty(); }));
  EXPECT_EQ(h.opened[0].save->name, "Eowyn");
}

TEST(CharacterSelect, DeleteNeedsTheExactNameAndRemovesTheSave) {
  EntryHost h;
  h.await(h.repo->upsertSave(selectTestSave("Boromir", 0)));
  openSoloList(h);
  const std::string id = h.stored()[0].id;
  // Stored under the save's id, so that the last check can show that deleting a character takes
  // its hotbars along.
  h.await(h.hotbars->saveSnapshot(id, HotbarLocalSnapshot{}));

  h.t.tap(find::byKey("character-card-delete-" + id));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("delete-character-dialog")); }));
  EXPECT_TRUE(h.t.exists(find::text("Delete Boromir?")));
  EXPECT_TRUE(h.t.exists(find::text("Type \"Boromir\" to confirm:")));
  auto& field = h.t.stateOf<engine::ui::EditableTextState>(find::byType<engine::ui::EditableText>());

  // A paste (several characters at once) inserts nothing.
  field.insertText("Boromir");
  h.t.pump();
  EXPECT_EQ(field.controller().text(), "");
  // Another letter case does not confirm; pressing done then does nothing.
  h.t.typeText("boromir");
  // typeText sends the letters one at a time and so gets past the paste refusal that dropped the
  // same number of letters given to insertText at once.
  EXPECT_EQ(field.controller().text(), "boromir");
  EXPECT_FALSE(entrytest::buttonEnabled(h.t, "delete-character-confirm"));
  h.t.pressKey(0xff0d);
  h.settle(3);
  EXPECT_TRUE(h.t.exists(find::byKey("delete-character-dialog")));
  // A trailing space still confirms.
  field.controller().clear();
  h.t.typeText("Boromir ");
  h.t.pump();
  // The comparison ignores spaces at the ends but not the case of the letters.
  EXPECT_TRUE(entrytest::buttonEnabled(h.t, "delete-character-confirm"));
  h.screenshot("entry_delete_dialog");
  h.t.tap(find::byKey("delete-character-confirm"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("character-select-empty")); }));
  EXPECT_TRUE(h.stored().empty());
  EXPECT_FALSE(h.await(h.hotbars->loadSnapshot(id)).has_value());
}

TEST(CharacterSelect, ASaveSealedUnderAnotherKeyIsCountedAndKeptOnDisk) {
  EntryHost h;
  h.await(h.repo->upsertSave(selectTestSave("Boromir", 0)));
  // Another device's key sealed this record; its id sits in the same index.
  engine::MemorySecureStorage otherKeyring;
  // Shares the settings and hotbars with the host but has a keyring of its own, hence a key of its
  // own. Both repositories write to one index, which is how a record the host cannot open gets
  // into its list.
  SaveRepository other(*h.prefs, otherKeyring, *h.hotbars);
  const CharacterSave sealed = selectTestSave("Faramir", 5);
  h.await(other.upsertSave(sealed));
  const std::string record = SaveRepository::_saveKey(sealed.id);
  // The raw stored text is kept, not the decoded save, as the host's repository cannot decode it.
  // Comparing it later shows that the record was not even rewritten.
  const auto before = h.prefs->getString(record);
  ASSERT_TRUE(before);

  openSoloList(h);
  EXPECT_TRUE(h.t.exists(find::text("Boromir")));
  EXPECT_FALSE(h.t.exists(find::text("Faramir")));
  ASSERT_TRUE(h.t.exists(find::byKey("character-select-unreadable")));
  EXPECT_EQ(h.t.textOf(find::byKey("character-select-unreadable")),
            "Saves that could not be opened: 1. They are kept on this device unchanged.");
  h.screenshot("entry_character_select_unreadable");

  // Deleting the readable one leaves the sealed record as it was, still listed.
  const std::string boromir = h.stored()[0].id;
  h.t.tap(find::byKey("character-card-delete-" + boromir));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("delete-character-dialog")); }));
  h.t.typeText("Boromir");
  h.t.pump();
  h.t.tap(find::byKey("delete-character-confirm"));
  ASSERT_TRUE(h.pumpUntil([&] { return h.t.exists(find::byKey("character-select-empty")); }));
  // Both notices stand together: no character can be played, yet a sealed one is still there. The
  // count must not vanish with the last readable card.
  EXPECT_TRUE(h.t.exists(find::byKey("character-select-unreadable")));
  EXPECT_EQ(h.prefs->getString(record), before);
  // The report names the sealed save by its id although its contents stay closed, as the id comes
  // from the index.
  auto listing = h.await(h.repo->listSavesReport());
  ASSERT_EQ(listing.unreadable.size(), 1u);
  EXPECT_EQ(listing.unreadable[0].id, sealed.id);
  // The other key opens it again: nothing was lost.
  auto back = h.await(other.listSaves());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "Faramir");
}

TEST(CharacterSelect, ADamagedSettingsFileSaysSoAndListsTheSavesItStillHolds) {
  std::string damaged;
  EntryHost h;
  for (const auto& s : {selectTestSave("Boromir", 0), selectTestSave("Faramir", 5)}) h.await(h.repo->upsertSave(s));
  // The file is read directly below, so the saves have to be on disk and not just in memory.
  h.prefs->flush();
  {
    std::ifstream in(h.dir / "prefs.json", std::ios::binary);
    damaged.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Half a write of something else lands in the middle: the file no longer parses.
  const size_t at = damaged.find("\"save_v1_");
  ASSERT_NE(at, std::string::npos);
  // The inserted piece opens an object and an array that are never closed, which breaks the file
  // as a whole. It goes in right before a record's key, so the text of the records is not cut and
  // both can be recovered.
  damaged.insert(at, "{\"torn\":[1,");
  std::ofstream(h.dir / "prefs.json", std::ios::binary) << damaged;
  // Reopening reads the torn file afresh. This must follow the write above, whose temporary stream
  // has closed by then.
  h.reopenStores();
  ASSERT_TRUE(h.prefs->quarantined());

  openSoloList(h);
  ASSERT_TRUE(h.t.exists(find::byKey("character-select-damaged-settings")));
  // Two saves went in, so two must be counted as recovered.
  EXPECT_EQ(h.t.textOf(find::byKey("character-select-damaged-settings")),
            "The settings file was damaged and was set aside unchanged. Saves recovered from it: 2.");
  EXPECT_TRUE(h.t.exists(find::text("Boromir")));
  EXPECT_TRUE(h.t.exists(find::text("Faramir")));
  EXPECT_FALSE(h.t.exists(find::byKey("character-select-empty")));
  EXPECT_FALSE(h.t.exists(find::byKey("character-select-unreadable")));
  h.screenshot("entry_character_select_damaged_settings");
  // The damaged copy is kept byte for byte beside the new file.
  std::ifstream aside(*h.prefs->quarantined(), std::ios::binary);
  // Both sides were read as binary, so not even a line ending may differ.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), std::istreambuf_iterator<char>()), damaged);

  // The next start finds both in its own file and says nothing.
  h.t.mount(engine::ui::sizedBox(0, 0));
  h.reopenStores();
  // The recovered saves were written to a new file that parses, so this start sets nothing aside
  // and has no reason to warn.
  EXPECT_FALSE(h.prefs->quarantined());
  openSoloList(h);
  EXPECT_FALSE(h.t.exists(find::byKey("character-select-damaged-settings")));
  EXPECT_TRUE(h.t.exists(find::text("Boromir")));
  EXPECT_TRUE(h.t.exists(find::text("Faramir")));
}

TEST(CharacterSelect, DeleteDialogAnswersFalseWhenDismissed) {
  EntryHost h;
  h.mountWelcome();
  // The dialog hands back a future that becomes ready when it closes. isReady() is asserted before
  // get(), so a dialog that stays open fails the test instead of being waited on.
  auto answer = showDeleteCharacterDialog(h.t.find(find::byKey("welcome-page")), "Boromir");
  h.settle(3);
  h.t.tapAt({5, 5});  // outside the dialog
  h.settle(3);
  ASSERT_TRUE(answer.isReady());
  EXPECT_FALSE(answer.get());
  auto blank = showDeleteCharacterDialog(h.t.find(find::byKey("welcome-page")), "  ");
  h.settle(3);
  h.t.typeText("x");
  h.t.tap(find::byKey("delete-character-confirm"));  // disabled: a blank name never matches
  h.settle(3);
  // Still open after the tap, so the button did nothing. Cancel then gives the same false as a tap
  // outside, and a caller need only tell a confirmed delete from everything else.
  EXPECT_FALSE(blank.isReady());
  h.t.tap(find::byKey("delete-character-cancel"));
  h.settle(3);
  ASSERT_TRUE(blank.isReady());
  EXPECT_FALSE(blank.get());
}

TEST(CharacterSelect, SwipeToTheRightLeavesAboveThreeHundredPixelsPerSecond) {
  // The limit itself does not count: 300 stays, 301 leaves. The sign gives the direction, so a
  // fast swipe to the left stays too.
  EXPECT_FALSE(CharacterSelectPage::swipeLeaves(300));
  EXPECT_TRUE(CharacterSelectPage::swipeLeaves(301));
  EXPECT_FALSE(CharacterSelectPage::swipeLeaves(-900));  // to the left
  EntryHost h;
  openSoloList(h);
  h.t.dragFrom({200, 400}, {600, 0}, 3);  // a quick fling to the right
  h.settle(4);
  EXPECT_FALSE(h.t.exists(find::byKey("character-select-page")));
}

TEST(CharacterCards, LabelsFromTheSavedClass) {
  // An absent, an empty and an unknown class id all fall back to Hunter, so an odd save still gets
  // a label. The label is not simply the id respelled: "greatswordsman" shows as Swordsman.
  struct Case {
    std::optional<std::string> id;
    const char* label;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, "Hunter"},
                                         {"", "Hunter"},
                                         {"bogus", "Hunter"},
                                         {"greatswordsman", "Swordsman"},
                                         {"fireMage", "Fire Mage"},
                                         {"vampire", "Vampire"}}) {
    EXPECT_EQ(std::string(hunter_class::displayName(c.id)), c.label) << c.id.value_or("<none>");
  }
}

TEST(CharacterCards, PasteRefusalCountsInsertedCharacters) {
  using engine::ui::TextEditingValue;
  // Each value is a text with the start and end of its selection. What counts is the characters
  // put in, not the change in length: "abc" with 1 to 2 selected turning into "aXYc" grows by one,
  // but 4 - (3 - 1) = 2 were inserted, so it is refused. Replacing all of "abc" by "x" inserts 1 -
  // 0 = 1 and is kept.
  struct Case {
    TextEditingValue before, after;
    bool kept;
  };
  for (const Case& c : std::vector<Case>{
           {{"", 0, 0}, {"a", 1, 1}, true},            // typing
           {{"abc", 0, 3}, {"x", 1, 1}, true},         // typing over a selection
           {{"abc", 3, 3}, {"ab", 2, 2}, true},        // deleting
           {{"", 0, 0}, {"ab", 2, 2}, false},          // two at once
           {{"abc", 1, 2}, {"aXYc", 3, 3}, false},     // a paste over a selection
           {{"ab", -1, -1}, {"abcd", 4, 4}, false},    // no selection known
       }) {
    const auto out = engine::ui::RejectPasteTextInputFormatter::formatEditUpdate(c.before, c.after);
    EXPECT_EQ(out == c.after, c.kept) << c.before.text << " -> " << c.after.text;
    if (!c.kept) {
      // A refusal gives back the whole earlier value, selection included, so the cursor does not
      // move either.
      EXPECT_EQ(out, c.before);
    }
  }
  struct Match {
    const char* name;
    const char* typed;
    bool ok;
  };
  // Spaces at the ends are dropped, but a doubled space inside the name counts as a difference. A
  // blank name matches nothing, not even an empty field; otherwise its delete button would be
  // enabled before anything was typed.
  for (const Match& m : std::vector<Match>{{"Boromir", "Boromir", true},
                                           {"Boromir", " Boromir  ", true},
                                           {"Boromir", "boromir", false},
                                           {"Mira Vale", "Mira  Vale", false},
                                           {"  ", "", false},
                                           {"", "", false}}) {
    EXPECT_EQ(deleteConfirmationMatches(m.name, m.typed), m.ok) << m.name << "|" << m.typed;
  }
}
