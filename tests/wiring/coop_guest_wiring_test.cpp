// The co-op guest composed as the program composes it, over the account and
// relay fakes on loopback: a host plays in the same process (its own co-op
// session and save repository, wired as the program wires them, its room
// open and its world started over the bundle's content), and the composed
// program signs in, joins the host's room by its code and enters through the
// character list's co-op entry as guest, then the same game screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "components/ui/character_select/world_entry_net.h"
#include "net/account/account_session.h"
#include "net/client/coop_room_link.h"
#include "net/public_origin.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/store/preferences.h"
#include "save/local_stores.h"
#include "wiring/coop_loopback.h"
#include "wiring/world_composition.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace {

// The host's program, beside the composed guest.
struct CoopHost {
  RelayServices relay;
  std::unique_ptr<engine::Preferences> prefs;
  engine::MemorySecureStorage keyring;
  std::unique_ptr<HotbarLocalStore> hotbars;
  std::unique_ptr<SaveRepository> saves;
  std::unique_ptr<CoopSession> coop;

  CoopHost(wiring::CoopLoopback& loop, const fs::path& dir) {
    const std::string token = loop.accounts->issueToken(loop.accountOf.at("hana"));
    relay = relayServices();  // the program's own transports
    const std::string origin = loop.accounts->origin();
    relay.publicOrigin = [origin] { return std::optional<std::string>(origin); };
    relay.accountToken = [token] { return engine::Future<std::optional<std::string>>::value(token); };
    relay.log = [](const std::string&) {};
    prefs = std::make_unique<engine::Preferences>(dir / "host-prefs.json");
    hotbars = std::make_unique<HotbarLocalStore>(*prefs);
    saves = std::make_unique<SaveRepository>(*prefs, keyring, *hotbars);
    CoopSession::Collaborators c;
    RelayServices* r = &relay;
    c.makeRoomLink = [r] { return std::make_shared<CoopRoomLink>(CoopRoomLink::Options{.services = r}); };
    c.accountToken = [r] { return resolveRelayAccountToken(*r); };
    c.log = [](const std::string&) {};
    coop = std::make_unique<CoopSession>(std::move(c));
    wireCoopSessionToClient(*coop, *saves);
  }
};

wiring::CoopLoopback* guestLoop = nullptr;
CoopHost* guestsHost = nullptr;
wiring::WorldComposition* guestWorld = nullptr;
const fs::path guestDir =
    fs::path(VORTHUNE_BUILD_DIR) / "test-scratch" / ("wiring-guest-" + std::to_string(::getpid()));

class WiringCoopGuest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::remove_all(guestDir);
    fs::create_directories(guestDir);
    guestWorld = new wiring::WorldComposition([](wiring::WorldComposition& c, WorldEntryServices& entry) {
      guestLoop = new wiring::CoopLoopback();
      guestsHost = new CoopHost(*guestLoop, guestDir);
      auto hosted = c.await(guestsHost->coop->openRoom("Hana", "127.0.0.1", CoopRole::host, "HANA42"));
      if (hosted) throw std::runtime_error("the host's room did not open: " + *hosted);
      (void)c.await(guestsHost->coop->startHost(CharacterSave::createNew("Hana", {})));
      WebOrigins::setSelectedClusterOrigin(parsePublicGameOrigin(guestLoop->accounts->origin()));
      c.await(entry.accountSession().login("gil", "pw-gil-12345"));
      auto joined = c.await(coopSession().openRoom("Gil", "127.0.0.1", CoopRole::guest, "HANA42"));
      if (joined) throw std::runtime_error("the guest did not join the room: " + *joined);
      auto save = std::make_shared<CharacterSave>(c.await(entry.saves->createSave("Gil", {})));
      const CoopLogin login = c.await(entry.net.startCoop(save, CoopRole::guest));
      WorldLoginRequest request;
      request.characterId = login.characterId;
      request.name = login.name;
      request.shardId = login.shardId;
      request.token = login.token;
      if (login.connector) request.connector = *login.connector;
      c.await(entry.net.connect(request));
      entry.serverPlay->begin(login.characterId);
      entry.saveSession->startRemote(save);
      c.await(entry.saveSession->loadLocalHotbar());
      return save;
    });
  }
  static void TearDownTestSuite() {
    if (guestWorld) {
      (void)guestWorld->await(simSession().disconnect());
      (void)guestWorld->await(coopSession().leave());
      if (guestsHost) (void)guestWorld->await(guestsHost->coop->leave());
    }
    delete guestsHost;
    guestsHost = nullptr;
    delete guestLoop;
    guestLoop = nullptr;
    delete guestWorld;
    guestWorld = nullptr;
    std::error_code ec;
    fs::remove_all(guestDir, ec);
  }
  void SetUp() override { ASSERT_TRUE(guestWorld->ready()) << "the composed co-op guest never bound its hero"; }
};

TEST_F(WiringCoopGuest, EveryPortIsSetOrListed) {
  ASSERT_TRUE(simSession().actorId) << "the host's world never welcomed the guest";
  EXPECT_FALSE(coopSession().hostedWorld) << "the guest runs a world of its own";
  EXPECT_TRUE(wiring::everyPortWired(guestWorld->walk(), "coop-guest"));
}

}  // namespace
