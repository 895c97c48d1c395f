#pragma once
// The program's compositions: where the shell and a world of play are joined
// to the rest of the game. `main` calls them in its start-up order, the game
// screen calls the world's, and the wiring check (tests/wiring) calls the same
// functions, so what it finds empty is what a player runs with.
#include <functional>
#include <memory>
#include <optional>

#include "components/game/sim/bridge_account.h"
#include "components/ui/character_select/world_entry_services.h"
#include "components/ui/ingame/main_game_view.h"
#include "platform/runtime/future.h"

namespace vorthune {

struct ShellServices;
struct SoloGameSession;
class GameControlsMount;
class SaveSession;
class AccountSession;
struct CharacterSave;

// The catalogues of the bundle, the spell balance they carry and the creature
// looks cut from its images; the load starts here, the screens that need it
// wait for the same load.
void composeCatalogues();

// The game an entry opens, as the program runs it: the process's catalogues,
// and the world screen over the entry's save session whose coin wallet,
// gamble ledger and admin grant are the entry's account client in use.
class EntryWorldGame final : public WorldEntryGame, public AccountInUse {
 public:
  explicit EntryWorldGame(WorldEntryServices& entry) : _entry(entry) {}
  engine::Future<void> ensureCatalogs() override;
  engine::Future<std::any> openGameView(engine::ui::BuildContext& context,
                                        std::shared_ptr<CharacterSave> save) override;
  AccountSession* accountClient() override;

 private:
  WorldEntryServices& _entry;
};

// The world entry services over the device's preferences and keyring, as the
// program runs them. Never destroyed: pages may still hold them while the
// process exits.
WorldEntryServices* deviceWorldEntryServices();

// The save session's action bar and the rules its restore asks, as the
// device's entry wires them.
void composeSaveSession(SaveSession& session);

// The shell's ports: the world entry services of this device, the entry pages,
// the language controls and the game screen's settings ports.
std::shared_ptr<ShellServices> composeShellServices();

// The account service client behind the shell's session (its login in the
// keyring, its requests over HTTPS), the relay's account ports, the in-game
// wallet's sign-in binding and the simulation session's client hooks.
void composeAccountSession(const std::shared_ptr<ShellServices>& services);

// What a sign-out ends besides the login, in this order: the server play
// marker, the world session (waited for), the co-op world and the room, then
// the save session. A step that fails does not stop the next.
engine::Future<void> clearAccountBoundClientState(WorldEntryServices& entry);

// The game screen of a chosen character: a world over the save session (none:
// a nameless hero), drawn in the save's look, whose leave awaits the save;
// `account` answers the account client in use while it runs (none plays
// signed out).
GameScreenOptions composeWorldScreen(std::shared_ptr<CharacterSave> save, SaveSession* saveSession,
                                     AccountInUse* account = nullptr);

// The controls and HUD ports the game screen mounts over a world once its hero
// is bound; the hero then hands its vitals to the HUD on each of its frames.
std::unique_ptr<GameControlsMount> composeWorldControls(SoloGameSession& session);

}  // namespace vorthune
