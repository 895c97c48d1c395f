#pragma once
// The other player of a co-op room, beside the composed program in the same
// process: its own relay services (the program's transports, its own
// token), save repository, co-op session with the program's client over
// that repository, and a simulation session of its own whose events it
// keeps. It hosts or joins the room by the code
// "HANA42" and plays through intents, as a program without a screen would.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/ui/character_select/world_entry_net.h"
#include "net/client/coop_room_link.h"
#include "net/client/coop_session.h"
#include "net/client/relay_client.h"
#include "net/client/sim_session.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/store/preferences.h"
#include "save/character_save.h"
#include "save/local_stores.h"
#include "save/save_repository.h"
#include "sim/protocol/event.h"
#include "support/memory_sim_host_store.h"
#include "support/relay_services_fakes.h"
#include "wiring/coop_loopback.h"

namespace wiring {

struct CoopPartner final : vorthune::SimSessionListener {
  vorthune::testsupport::FixedRelayServices relay;
  vorthune::RelayFriendRequestHandlers friendRequests;
  std::unique_ptr<engine::Preferences> prefs;
  engine::MemorySecureStorage keyring;
  std::unique_ptr<vorthune::HotbarLocalStore> hotbars;
  std::unique_ptr<vorthune::SaveRepository> saves;
  std::unique_ptr<vorthune::RepositoryCoopClient> coopClient;
  std::unique_ptr<vorthune::CoopSession> coop;
  std::unique_ptr<vorthune::SimSession> sim;
  vorthune::SimSessionWorldEntryNet net;
  std::vector<vorthune::SimEventPtr> events;  // every event its session heard
  std::vector<vorthune::NetSpellFx> spellFx;  // every other player's effect it was told

  // `account` is one of the loopback's names ("hana" or "gil").
  CoopPartner(CoopLoopback& loop, const std::string& account, const std::filesystem::path& dir) {
    using namespace vorthune;
    const std::string token = loop.accounts->issueToken(loop.accountOf.at(account));
    relay.origin = loop.accounts->origin();
    relay.token = token;
    prefs = std::make_unique<engine::Preferences>(dir / (account + "-prefs.json"));
    hotbars = std::make_unique<HotbarLocalStore>(*prefs);
    saves = std::make_unique<SaveRepository>(*prefs, keyring, *hotbars);
    coopClient = std::make_unique<RepositoryCoopClient>(*saves);
    coop = std::make_unique<CoopSession>(relay, friendRequests, coopClient.get());
    SimSessionPorts ports;
    ports.hostStore = std::make_shared<testsupport::MemorySimHostStore>();
    ports.log = [](const std::string&) {};
    sim = std::make_unique<SimSession>(std::move(ports));
    sim->listen(*this);
    net = SimSessionWorldEntryNet(sim.get(), coop.get());
  }

  // Opens the room, starts the co-op world with the save and enters it as
  // the character list does; `await` runs the composed program meanwhile.
  template <class Await>
  void enter(Await&& await, vorthune::CoopRole role, const std::string& name, vorthune::CharacterSave save) {
    using namespace vorthune;
    auto opened = await(coop->openRoom(name, "127.0.0.1", role, "HANA42"));
    if (opened) throw std::runtime_error(name + "'s room did not open: " + *opened);
    const CoopLogin login = await(net.startCoop(std::make_shared<CharacterSave>(std::move(save)), role));
    WorldLoginRequest request;
    request.characterId = login.characterId;
    request.name = login.name;
    request.shardId = login.shardId;
    request.token = login.token;
    if (!login.connector) throw std::runtime_error(name + " got no connector");
    request.connector = *login.connector;
    await(net.connect(request));
    // No world to load here: ready for play at once, as a loaded world says.
    sim->markGameplayReady();
  }

  void worldEvents(const std::vector<vorthune::SimEventPtr>& batch) override {
    events.insert(events.end(), batch.begin(), batch.end());
  }

  void worldSpellFx(const vorthune::NetSpellFx& fx) override { spellFx.push_back(fx); }

  template <class E>
  std::shared_ptr<const E> last() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (auto e = vorthune::eventAs<E>(*it)) return e;
    return nullptr;
  }
  std::string actorId() const { return sim->actorId.value_or(""); }
  void send(vorthune::SimIntentPtr intent) { sim->sendIntent(intent); }
};

}  // namespace wiring
