#pragma once
// The controls and the bag in the running game. Once the solo world has its
// hero, a mount binds the equipment manager to it, fills the action bar's
// ports (bag, spells, intents), takes over the hero's slot, potion and
// loot-filter keys and plugs in the HUD's controls and panel views (action
// bar, spells grid, docked bag and gear, spellbook, inventory, touch
// controls, automation toggles). Dropping the mount undoes each, so the next
// visit of the game binds anew and nothing points at a dead world.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/controls/attack_target.h"
#include "components/ui/controls/controls_views.h"
#include "platform/engine2d/keyboard.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"

namespace vorthune {

class Character;
class Creature;
class SoloWorld;
struct LocalCharacterView;
struct CharacterLogoutState;

// The keys held now, as the window reports them (a held slot key recasts
// while held); the game's composition answers.
class HeldKeys {
 public:
  virtual ~HeldKeys() = default;
  virtual const engine::e2d::KeySet& held() const = 0;
};

class GameControlsMount {
 public:
  GameControlsMount(SoloWorld& world, std::unique_ptr<HeldKeys> keys);
  ~GameControlsMount();
  GameControlsMount(const GameControlsMount&) = delete;
  GameControlsMount& operator=(const GameControlsMount&) = delete;

  // What every bar-like view of the running game reads.
  ControlsPort controlsPort() const;
  // The spellbook over the running hero, closed by `close`.
  SpellbookPort spellbookPort(std::function<void()> close) const;
  TouchPort touchPort() const;

  // What the settings sheet asks of the running game (the shell's game
  // ports reach these while this mount lives): the bot's settings dialog
  // over `over`, the hand-over of the hunt to the world, and the hero's
  // log-out block.
  engine::Future<void> openAutoHuntSettings(engine::ui::BuildContext& over) const;
  engine::Future<std::optional<std::string>> handOverToWorld() const;
  // Ends the auto-hunt run, if one runs (the leave does, before its save).
  void stopAutoHunt();
  std::optional<CharacterLogoutState> logoutState() const;

 private:
  // Each fills one group of ports, in this order (game_controls_state.h).
  void _bindEquipment();
  void _wireActionBar();
  void _wireHero();
  void _wireGameHooks();
  void _wireHud();
  void _wireAutoHunt();
  void _wireChat();
  void _wireParty();
  void _mountPanels();  // game_controls_panels.cpp
  void _mountCharacterWindow();  // game_controls_panels.cpp

  struct Wiring;
  static void _stopHunt(Wiring* p);
  // The action bar's world over the running hero (game_controls_bar.cpp),
  // and the spellbook's and touch controls' (game_controls_ports.cpp).
  class BarWorld;
  class HeroSlotFacts;
  class HostOfHero;
  class BookOfHero;
  class TouchOfHero;
  class HeroControls;
  // The bag's side of the game (game_controls_mount.cpp).
  class BagOfHero;
  // The game screen's controls over the running hero (game_controls_ports.cpp).
  class HudOfHero;
  // The chat's side of the game (game_controls_mount.cpp).
  class ChatOfHero;
  // The social panels' and the party HUD's side of the game (game_controls_mount.cpp).
  class SocialOfHero;
  // The Zorer Iziru panel's side of the game (game_controls_panels.cpp).
  class ReignOfHero;
  // The warp points' side of the game (game_controls_panels.cpp).
  class WarpOfHero;
  // The hero's small panels' requests to this world's simulation (game_controls_panels.cpp).
  class IntentsOfHero;
  // The hero's own row of the players online (game_controls_mount.cpp).
  class LookOfHero;
  // The hunt's side of the game and its settings dialog's
  // (game_controls_automation.cpp).
  class HuntWorld;
  class HuntDialogWorld;
  class HuntToggle;
  void _plugHudControls();
  static engine::ui::V automationToggles(Wiring* p);  // game_controls_automation.cpp
  // The character window's tab bodies and the Skills tab's hero
  // (game_controls_panels.cpp).
  struct CharacterTabs;
  class SkillsHero;
  class HeroWearer;
  class HeroStory;
  class HeroSkins;
  class HeroStats;
  class ForgeCodex;
  static CharacterTabs characterTabs(Wiring* p);
  std::unique_ptr<Wiring> _p;
};


// What the HUD shows of the hero now; the mount hands it over on every
// frame of the hero, so the bars follow the vitals as they change.
LocalCharacterView liveHudCharacter(const Character& hero);

// The hero's newly available spells: with popups, and not while the world
// is being entered, each goes to the first free slot unless already on the
// bar and joins the spell card's queue, by unlock level and then name;
// otherwise the queue is emptied.
void announceNewSpells(ActionBarState& bar, const std::vector<int64_t>& spellIds, bool showPopups);

// Shows the loot filter dialog over `over`, else over the HUD (one at a
// time); false when there is neither to show it over.
bool presentLootFilterDialog(engine::ui::BuildContext* over = nullptr);

}  // namespace vorthune
