#pragma once
// What the world entry screens reach: the local saves and their session, the
// catalogue load, the boot progress shown while a world is entered, and the
// game view that a chosen character opens. The program's start makes one set
// over the device's preferences and keyring and hands it to the pages it
// builds (and, through the shell's services, to any page below the app);
// tests hand their own.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "platform/ui/notifier.h"
#include "components/ui/character_select/world_entry_net.h"
#include "save/character_save.h"

namespace vorthune {

class AccountSession;
class SaveRepository;
class SaveSession;
class ServerPlaySession;
class HotbarLocalStore;

// The progress of entering a world, shown over the character list until the
// world has loaded (or the entry returned).
class WorldEntryBoot : public engine::ui::ChangeNotifier {
 public:
  // The stages in order; solo play has no "connecting".
  static const std::vector<std::string>& worldEntryPlan();
  static const std::vector<std::string>& defaultPlan();

  void begin(std::string name, std::vector<std::string> plan);
  void enter(const std::string& stage, int64_t steps = 1);
  void step();
  void end();

  bool active() const { return _active; }
  const std::string& name() const { return _name; }
  const std::vector<std::string>& plan() const { return _plan; }
  const std::string& stage() const { return _stage; }
  // 0..1 over the plan's stages.
  double progress() const;

 private:
  bool _active = false;
  std::string _name, _stage;
  std::vector<std::string> _plan;
  int64_t _steps = 1, _done = 0;
};

// The boot progress as a full-screen cover; nothing while it is not active.
engine::ui::V worldEntryBootOverlay(WorldEntryBoot* boot);

// What the entry asks of the rest of the game: the catalogues a world needs,
// and the game view a chosen character opens. The program's start implements
// it over the device's save session; tests hand a recorder.
class WorldEntryGame {
 public:
  virtual ~WorldEntryGame() = default;
  // Completes once the item, spell and monster catalogues are loaded.
  virtual engine::Future<void> ensureCatalogs() = 0;
  // Opens the game view for the character and completes with its result
  // when it closes (the text "sim_disconnected", a co-op request, or nothing).
  virtual engine::Future<std::any> openGameView(engine::ui::BuildContext& context,
                                                std::shared_ptr<CharacterSave> save) = 0;
};

struct WorldEntryServices {
  SaveRepository* saves = nullptr;
  HotbarLocalStore* hotbars = nullptr;
  SaveSession* saveSession = nullptr;
  ServerPlaySession* serverPlay = nullptr;
  WorldEntryBoot* boot = nullptr;
  // Every entry needs it: `worldGame()` refuses clearly without one.
  WorldEntryGame* game = nullptr;

  // The online road. None: the process-wide account client.
  AccountSession* account = nullptr;
  // The world sessions the entry drives (and the pings of the world list):
  // the process-wide ones by default.
  WorldEntryNet* net = &processWorldEntryNet();
  // How long a game view's closing disconnect may take.
  engine::Duration disconnectWait = engine::milliseconds(2000);

  // The game the entry opens; throws when none was given.
  WorldEntryGame& worldGame();
  // The account client in use; throws when this build has none.
  AccountSession& accountSession();
  // The same, or none when this build has none.
  AccountSession* accountClient();
};

// The services a page was given, else the app's (the shell's services
// above `context`); a page with neither gets a clear error.
WorldEntryServices& worldEntryServicesFor(engine::ui::BuildContext& context, WorldEntryServices* given);

}  // namespace vorthune
