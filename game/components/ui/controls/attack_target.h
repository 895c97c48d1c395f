#pragma once
// What the touch attack button shows of the hero's target. A target tells
// the button what it is through a small interface: another player (found by
// its peer id in the network presence), an NPC drawn with a layered look, or
// a creature drawn as its sprite. The creatures fill it today; the remote
// players and the layered NPCs fill the same interface when they come.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/ui/controls/touch_geometry.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

class Creature;

class AttackButtonTarget {
 public:
  virtual ~AttackButtonTarget() = default;
  virtual bool dead() const = 0;
  virtual int64_t hitPoints() const = 0;
  virtual int64_t maxHitPoints() const = 0;
  // The kind id of a creature (its catalogue entry and sprite).
  virtual int64_t creatureKindId() const = 0;
  // Another player: the peer id its look is found by.
  virtual std::optional<std::string> playerPeerId() const { return std::nullopt; }
  // An NPC shown with a layered look.
  virtual std::optional<CharacterPieceAppearance> layeredLook() const { return std::nullopt; }
};

// What the network presence knows of another player.
struct RemotePlayerLook {
  CharacterPieceAppearance appearance;
  std::optional<int64_t> weaponItemId;
  int64_t hp = 0, maxHp = 0;
};
// Finds a player's look by peer id; none when there is no presence or peer.
using RemotePlayerLookup = std::function<std::optional<RemotePlayerLook>(const std::string& peerId)>;

// None for no target, a dead one or one at 0 hit points. A player takes its
// look's health when the look has a maximum of 1 or more, else its own; a
// player without a look shows the default look with no weapon.
std::optional<TargetPortraitSnapshot> resolveTargetPortrait(const AttackButtonTarget* target,
                                                            const RemotePlayerLookup& lookup);

// The hero's target as the creature it is, with the looks of the network
// presence (none in solo play, where other players show the default look).
std::optional<TargetPortraitSnapshot> resolveTargetPortrait(const Creature* target,
                                                            const RemotePlayerLookup& lookup = nullptr);

// The interface as a creature of the world fills it.
class CreatureAttackTarget final : public AttackButtonTarget {
 public:
  explicit CreatureAttackTarget(const Creature& creature) : _c(creature) {}
  bool dead() const override;
  int64_t hitPoints() const override;
  int64_t maxHitPoints() const override;
  int64_t creatureKindId() const override;
  std::optional<std::string> playerPeerId() const override;

 private:
  const Creature& _c;
};

}  // namespace vorthune
