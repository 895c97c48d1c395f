/*
 * Decides whether one player may look at another's equipment and builds the event that answers the
 * request. The event is built for refusals too: apply asks check for the result and copies the
 * equipment, rebirths and sex only when that result is ok. Nothing here changes the world, and
 * refusalMessage turns a result into text on its own.
 */
#include "sim/social/player_inspect_authority.h"

#include "core/codec/wire_text.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/protocol/event_social.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// A step whose pace ends exactly now counts as finished: with an end of 12.4 the actor moves at
// 12.0 and stands at 12.4.
bool stillMoving(const HeadlessActor& a, const HeadlessDungeonState& world) {
  return a.stepPaceUntilSeconds > world.worldSeconds;
}

}  // namespace

PlayerInspectResult PlayerInspectAuthority::check(const InspectPlayerIntent& intent,
                                                  const HeadlessDungeonState& world) {
  using R = PlayerInspectResult;
  if (intent.targetActorId == intent.actorId) return R::cannotInspectSelf;
  const HeadlessActor* viewer = world.actorState(intent.actorId);
  const HeadlessActor* target = world.actorState(intent.targetActorId);
  // Both records must exist before any test below reads them. The first failing test decides the
  // result, so a viewer in combat who also moves is told about the combat.
  if (!viewer || !target) return R::unknownTarget;
  if (viewer->floorId != target->floorId) return R::wrongFloor;
  if (viewer->hasCombatStatus()) return R::viewerInCombat;
  if (target->hasCombatStatus()) return R::targetInCombat;
  if (stillMoving(*viewer, world)) return R::viewerMoving;
  if (stillMoving(*target, world)) return R::targetMoving;
  return R::ok;
}

SimEventPtr PlayerInspectAuthority::apply(const InspectPlayerIntent& intent, const HeadlessDungeonState& world) {
  PlayerInspectedEvent e;
  e.actorId = intent.actorId;
  e.targetActorId = intent.targetActorId;
  e.result = check(intent, world);
  const HeadlessActor* target = world.actorState(intent.targetActorId);
  // The name goes out with refusals as well, since several refusal texts need it.
  if (target) e.targetName = target->name;
  if (e.result == PlayerInspectResult::ok && target) {
    e.equipment = target->equipment;
    e.rebirths = target->rebirths;
    e.sex = sexOf(*target);
  }
  return makeEvent(std::move(e));
}

std::optional<std::string> PlayerInspectAuthority::refusalMessage(PlayerInspectResult result,
                                                                  const std::string& targetName) {
  std::string name(codec::trimWhiteSpace(targetName));
  // A blank name would leave the texts that begin with it without a subject.
  if (name.empty()) name = "That player";
  using R = PlayerInspectResult;
  switch (result) {
    case R::ok: return std::nullopt;
    case R::unknownTarget: return "That player is no longer here.";
    case R::cannotInspectSelf: return "You cannot inspect yourself.";
    case R::wrongFloor: return name + " is not on this floor.";
    case R::notInProtectionZone: return "You can only inspect players inside a protection zone.";
    case R::targetNotInProtectionZone: return name + " must be inside a protection zone to be inspected.";
    case R::viewerInCombat: return "You cannot inspect players while in combat.";
    case R::targetInCombat: return name + " is in combat and cannot be inspected.";
    case R::viewerMoving: return "Stand still to inspect another player.";
    case R::targetMoving: return name + " must stand still to be inspected.";
  }
  return std::nullopt;
}

std::string PlayerInspectAuthority::sexOf(const HeadlessActor& actor) {
  // The appearance is asked only when the outfit progress records no sex.
  std::optional<CharacterSex> sex = OutfitProgressRules::sexOf(actor.outfitProgress);
  if (!sex) sex = OutfitWardrobe::sexOfAppearance(actor.appearance);
  return *sex == CharacterSex::female ? "female" : "male";
}

}  // namespace vorthune
