/*
 * Puts the process-wide state of the game screen back to a known start, mounts a game screen with
 * no session, and captures interface sounds and screenshots. The reset works through overlays,
 * trades, chat, boot, banner and server session, and ends by installing a new counting simulation
 * session. These states outlive a single test, so whatever one test leaves set would be seen by
 * the next. The sound recorder plugs into one global sink for as long as it lives.
 */
#include "ingame_test_support.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "client/shell/shell_test_support.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/ingame/main_game_view.h"

#include "components/ui/quest/quest_board_state.h"

#include "components/ui/ingame/ingame_overlays.h"
#include "components/ui/party/party_states.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/ui/travel/altar_overlays.h"

namespace ingametest {

using namespace vorthune;

namespace {

// The count is zeroed after the clear, so a test counts closes from zero whatever the clear does
// to it.
void resetOpen(OverlayOpenState& s) {
  s.clearOpenQuietly();
  s.closeCalls = 0;
}

class IngameSoundSink : public UiSoundSink {
 public:
  explicit IngameSoundSink(std::shared_ptr<std::vector<std::string>> c) : cues(std::move(c)) {}
  // The view is copied into an owned string, as it may not outlive the call.
  void play(std::string_view cue) override { cues->emplace_back(cue); }
  std::shared_ptr<std::vector<std::string>> cues;
};

}  // namespace

void resetInGameStates() {
  resetPartySocialStates();
  playerInspectState().close();
  // The loop deduces one element type from the braced list, so managers of other types are cast to
  // the same pointer type.
  for (OverlayOpenState* s :
       {(OverlayOpenState*)&arenaOverlayStateManager(), (OverlayOpenState*)&chronicleOverlayStateManager(),
        (OverlayOpenState*)&highForgeOverlayStateManager(),
        &inventoryTransferStateManager(), (OverlayOpenState*)&marketplaceOverlayStateManager(), (OverlayOpenState*)&occultistOverlayStateManager(),
        (OverlayOpenState*)&salvageOverlayStateManager(), (OverlayOpenState*)&shipVoyageOverlayState(),
        (OverlayOpenState*)&shopOverlayStateManager(), &stashOverlayState()})
    resetOpen(*s);
  // resetOpen sees only the OverlayOpenState part, so fields a state adds to it are put back by
  // hand from here on.
  shipVoyageOverlayState().sailingToLandId.reset();
  shipVoyageOverlayState().rejectionReason.reset();
  shipVoyageOverlayState().chartReading.reset();
  shipVoyageOverlayState().captainName = ShipVoyageOverlayState::kDefaultCaptainName;
  worldMapOverlayState().shownFloor.reset();
  salvageOverlayStateManager().clearCompletedBatch();
  marketplaceOverlayStateManager().resetForTest();
  salvageOverlayStateManager().npcId = "salvage_goblin";
  shopOverlayStateManager().title = "Ulf";
  shopOverlayStateManager().landId.reset();
  shopOverlayStateManager().onlyItemIds.reset();
  // A listener left by an earlier test could still refer to that test's destroyed locals.
  shopOverlayStateManager().shopResultListener = nullptr;
  shopOverlayStateManager().saleListener = nullptr;
  highForgeOverlayStateManager().clearCraft();
  highForgeOverlayStateManager().lastOutcome.reset();
  highForgeOverlayStateManager().craftMessage.reset();
  dialogueOverlayStateManager().reset();
  questOverlayStateManager().closeBoard();
  questOverlayStateManager().clearCooldowns();
  questOverlayStateManager().openActivity = nullptr;
  questOverlayStateManager().world = nullptr;
  questOverlayStateManager().takePane();
  nightReignState().reset();
  playerTradeState().reset();
  exchangeOverlayState().reset();
  skillTreeState().takeOpenRequest();
  dollTutorialState().resetForTest();
  dollTutorialState().world = nullptr;
  resetOverlayStates();
  worldMapOverlayState().shownFloor.reset();
  // Cleared first, so close never runs with a submission still marked as under way.
  offerAltairOverlayState().isSubmitting = false;
  offerAltairOverlayState().close();
  summonAltairOverlayState().isSubmitting = false;
  summonAltairOverlayState().close();
  spellUnlockState().pending.clear();
  equipmentStateManager().setHudCharacter(std::nullopt);
  equipmentStateManager().inventoryPanel = nullptr;
  authoritativeCombatDisplay().refreshRequests = 0;
  // Tests point these ports at local recorders; assigning a fresh value drops such pointers.
  hudControlPorts() = HudControlPorts{};
  auto& chat = chatState();
  if (chat.shown()) chat.close();
  chat.input.clear();
  chat.setPrivateNotice(std::nullopt);
  if (gameBootState().active()) gameBootState().end();
  // An empty banner shows nothing, whatever an earlier test left up.
  if (gameBannerState().message()) gameBannerState().show("");
  serverPlaySession().reset();
  // A fresh session that reads no stored host.
  setSimSession(std::make_shared<CountingSimSession>());
}

RecordedSounds::RecordedSounds() { GameSfx::setSink(std::make_shared<IngameSoundSink>(cues)); }
// Recorders do not nest: the sink becomes null, not the previous one, so ending an inner recorder
// also stops the outer.
RecordedSounds::~RecordedSounds() { GameSfx::setSink(nullptr); }

void openBareGameScreen(engine::testing::Tester& t, const std::string& name) {
  namespace find = engine::testing::find;
  t.mount(shelltest::hostPage([] { return engine::ui::keyed("entry-page", engine::ui::text("entry")); }));
  vorthune::GameScreenOptions o;
  o.characterName = name;
  o.makeSession = [] { return std::unique_ptr<vorthune::SoloGameSession>(); };
  // The save completes at once, so nothing waits on a disk.
  o.persist = [] { return engine::Future<void>::value(); };
  vorthune::openGameScreen(t.find(find::byKey("entry-page")), o);
  t.pump();
}

std::string screenshotToBuild(engine::testing::Tester& t, const char* fileName) {
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / fileName).string();
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(t.screenshot(path));
  return path;
}

}  // namespace ingametest
