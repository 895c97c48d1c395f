#pragma once
// What the local hero reaches outside the creature layer: the client spell
// layer (through one narrow door), its quest road, the action bar, the game
// screen's panels and the world it plays in. Every port may stay empty: the
// hero then does nothing for that request, so a test or a half-built world
// fills only what it has.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/appearance/layered_character_sheets.h"
#include "components/game/creatures/followable_peer.h"
#include "components/game/player/character_action_bar_port.h"
#include "components/game/player/character_controls_port.h"
#include "imports/item_services.h"
#include "components/game/player/character_input_rules.h"
#include "platform/engine2d/vector2.h"
#include "platform/gfx/geometry.h"
#include "platform/runtime/future.h"
#include "sim/map_signs.h"

namespace vorthune {

struct NetSpellFx;

class Character;
class CreatureManager;
class Creature;
class SimEvent;

// The hero's only door to the client spell layer: its per-frame ticks and
// the ground casts a tap may release. The spell layer implements it; the
// inert one below stands in until it is wired.
class CharacterSpellPort {
 public:
  virtual ~CharacterSpellPort() = default;
  virtual void tick(double /*dt*/) {}
  virtual void tickBreathOfForest(CreatureManager& /*creatures*/, double /*dt*/) {}
  // The hero's revive channel completed on a fallen player (the creature
  // when one is known, and its actor id).
  virtual void finishReviveChannel(Character& /*caster*/, Creature* /*target*/,
                                   const std::optional<std::string>& /*targetActorId*/) {}
  // A spell waits in launch mode for a point on the ground.
  virtual bool isPointTargetLaunch() const { return false; }
  // True when the tap was taken (a ground cast, or a channel or leap runs).
  virtual bool tryGroundCast(Character& /*caster*/, engine::e2d::Vector2 /*worldPoint*/) { return false; }
  // The bolt of the hero's wand shot from `from` at `target` (followed while
  // it lives); `onArrive` runs once where it lands, at once without a picture.
  virtual void launchWandMissile(uint32_t /*color*/, engine::e2d::Vector2 /*from*/, engine::e2d::Vector2 to,
                                 Creature* /*target*/, std::function<void(engine::e2d::Vector2)> onArrive) {
    if (onArrive) onArrive(to);
  }
  // The bow's arrow from `from` at `target`; `onHit` runs once when it
  // reaches a target still there (never when a wall stops it), at once
  // without a picture.
  virtual void launchArrow(engine::e2d::Vector2 /*from*/, engine::e2d::Vector2 to, Creature* /*target*/,
                           std::function<void(engine::e2d::Vector2)> onHit) {
    if (onHit) onHit(to);
  }
  // A stealth spell ended (stalk, night dash): its cooldown starts now, not
  // when the stealth began.
  virtual void stealthEnded(int64_t /*spellId*/) {}
};

// Does nothing and takes no tap.
CharacterSpellPort& inertCharacterSpells();

// The hero's quest road where no simulation runs the quest rules: accepting,
// turning in and cancelling run against the hero, and quest events land on
// its log. `CharacterQuests` is the road; a hero whose world installs none
// takes `localCharacterQuests()` (character_quests.h).
class CharacterQuestPort {
 public:
  virtual ~CharacterQuestPort() = default;
  // True when the rules produced at least one event.
  virtual bool acceptQuest(Character& /*hero*/, const std::string& /*questId*/) { return false; }
  virtual bool cancelQuest(Character& /*hero*/, const std::string& /*questId*/) { return false; }
  // None when the quest was turned in, else the refusal text (empty: no reason).
  virtual std::optional<std::string> turnInQuest(Character& /*hero*/, const std::string& /*questId*/) {
    return std::string();
  }
  virtual void applyQuestEvents(Character& /*hero*/, const std::vector<std::shared_ptr<const SimEvent>>& /*events*/) {}
};

// What the hero asks of the world it plays in: the skill loadout's look, the
// relay of its spells to the others, the banner, the screen's text focus,
// the floor's signs, its layered sheets, the glow setting, whether this
// program runs the simulation or a remote world answers, the equipment
// panels' redraw, the other players' figures, the camera's view, and what
// its steps, its shield, its death and its respawn set off. The solo world
// answers in every way the game runs (`SoloWorld::HeroSite`,
// solo_world_hero.cpp); a hero bound to none sees an empty world (no signs,
// no other players, no bark skin, every creature on camera, nothing sent or
// shown, a respawn the hero settles itself) and loads its sheets from the
// cache.
class CharacterWorld {
 public:
  virtual ~CharacterWorld() = default;
  // Whether the skill loadout has bark skin (the magic shield's look).
  virtual bool barkSkin() const { return false; }
  // Tells the other players a record of the hero's, a cast or a moment (the
  // relay of its spells): the bridge's session sends it while connected;
  // nobody hears it where nobody else plays.
  virtual void relaySpellFx(const NetSpellFx& /*fx*/) {}
  // The game banner (three seconds).
  virtual void banner(const std::string& /*text*/) {}
  // A text field anywhere on the screen has focus.
  virtual bool textFieldFocused() const { return false; }
  // The readable signs of the viewed floor.
  virtual std::vector<MapSign> signs() const { return {}; }
  // The layered sheets of a look (none when they cannot be had): the shared
  // sheet cache, the program's own loader.
  virtual engine::Future<LayeredCharacterSheets::Ptr> loadSheets(const CharacterPieceAppearance& look,
                                                                 const std::optional<ArmorLayerSet>& armor);
  // The "Enhancement glow" setting.
  virtual bool enhanceGlowShown() const { return true; }
  // This client runs the simulation (the bridge then copies what the
  // simulation's actor counts, such as the stalk focus).
  virtual bool isSimAuthority() const { return false; }
  // A remote world's session is connected (its answers arrive later).
  virtual bool remoteSessionConnected() const { return false; }
  // The equipment and bag panels redraw (the equipment state manager).
  virtual void notifyEquipmentUI() {}
  // The other players' figures of the presence layer, in its order. The
  // hero reads it every frame: the world hands out a list it keeps.
  virtual const std::vector<FollowablePeerPtr>& remotePeers();
  // The figure the presence layer draws for one other player (by actor id),
  // or none: the hero aims at it and reads its life from it once it has a pose.
  virtual FollowablePeerPtr presenceOfPeer(const std::string& /*peerId*/) { return nullptr; }
  // The camera's visible world rectangle (none: every creature is on
  // camera). Read every frame: a value, never an allocation.
  virtual std::optional<engine::gfx::Rect> visibleWorldRect() const { return std::nullopt; }
  // The hero's walk entered this tile of the viewed floor (stairs, stones,
  // the others' view of the step).
  virtual void steppedOnto(int64_t /*x*/, int64_t /*y*/) {}
  // The magic shield switched on or off.
  virtual void magicShieldChanged() {}
  // The hero fell; the killer is who dealt the last blow (the hero itself
  // when none did).
  virtual void heroFell(Creature& /*killer*/) {}
  // The player asked to respawn: true when the world takes it (it then
  // revives the hero), false to respawn at the hero's default spot.
  virtual bool requestRespawn() { return false; }
};

// An empty world.
CharacterWorld& inertCharacterWorld();

struct CharacterPorts {
  CharacterSpellPort* spells = nullptr;
  CharacterQuestPort* quests = nullptr;
  // The action bar: slot keys, R and E, the cooldowns' redraw (throttled by
  // the hero).
  CharacterActionBarPort* actionBar = nullptr;
  // The game screen's panels, focus, party and map (the controls mount).
  CharacterControlsPort* controls = nullptr;
  // The world the hero plays in.
  CharacterWorld* world = nullptr;
};

}  // namespace vorthune
