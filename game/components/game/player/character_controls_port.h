#pragma once
// The game screen as the hero's keys and taps reach it: whether a panel or
// the chat holds the keyboard, the party, the map overlay, the stored
// auto-follow switch, the keys held now, the panels a tap opens, the HUD's
// read of each settled frame and the cards of a new class or new spells. The controls mount implements it; a hero bound
// to none (a test, a half-built world) sees no panel, no party and no held
// keys, and opens nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine2d/keyboard.h"

namespace vorthune {

enum class HunterClass;

class CharacterControlsPort {
 public:
  virtual ~CharacterControlsPort() = default;
  // A panel or the chat input holds the keyboard.
  virtual bool hotkeysSuspended() const { return false; }
  // A game panel is open over the world: the hero holds its fire.
  virtual bool panelOpen() const { return false; }
  // Whether that player (by actor id) is in the hero's party: Space passes
  // over the hero's own party.
  virtual bool inParty(const std::string& /*actorId*/) const { return false; }
  // A walk to a map point was broken off by a hit: the map and its
  // destination mark go, so the player sees the fight.
  virtual void walkBrokenOff() {}
  // The first hit after such a walk ended: the world map, if open, closes.
  virtual void attackedUnderMap() {}
  // The stored "auto-follow target on attack" switch.
  virtual bool autoFollowOnAttack() const { return false; }
  virtual void setAutoFollowOnAttack(bool /*on*/) {}
  // The keys physically held now (recovers lost key-ups), none when nothing
  // tracks them. Read every frame: the holder's own set, never a copy.
  virtual const engine::e2d::KeySet* physicalKeys() const { return nullptr; }
  // The loot filter dialog of the game view.
  virtual void openLootFilter() {}
  // Run at the end of every frame of the hero, once its vitals are settled:
  // the HUD reads them here, so it never lags a frame behind.
  virtual void frameDone() {}
  // A tap on loot lying next to the hero asks for it at once; true when the
  // tap was taken (requested or refused with a banner), false to walk there.
  virtual bool tapGroundLoot(int64_t /*tileX*/, int64_t /*tileY*/) { return false; }
  // Panels a tap opens once the hero stands next to their tile.
  virtual void openStash(int64_t /*floorId*/, int64_t /*x*/, int64_t /*y*/) {}
  virtual void openOfferAltar(int64_t /*x*/, int64_t /*y*/) {}
  virtual void openSummonAltar(int64_t /*x*/, int64_t /*y*/) {}
  virtual void openHighForge() {}
  // The hero's level, class and points made these spells available (in
  // catalogue order): the HUD binds them and, with popups, announces them;
  // without, it only empties its queue.
  virtual void newSpellsAvailable(const std::vector<int64_t>& /*spellIds*/, bool /*showPopups*/) {}
  // A classless hero took this class (shown with its card and chat line).
  virtual void hunterClassUnlocked(HunterClass /*hunterClass*/) {}
};

// Sees nothing and opens nothing.
CharacterControlsPort& inertCharacterControls();

}  // namespace vorthune
