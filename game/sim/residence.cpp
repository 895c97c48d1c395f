/*
 * Derives a player's home land from story flags and handles the one-time choice of a starting
 * home. The mainland has no flag of its own: it is what remains when no residence flag is true. A
 * choice is checked first, then turned into flags and perhaps a destination, and only then applied
 * to the actor. The join path reuses the same steps but passes on fewer outcomes, while the new
 * character path returns the settlement without touching a world.
 */
#include "sim/residence.h"

#include "core/world_sim_log.h"
#include "sim/waygate_authority.h"

namespace vorthune {

namespace {

struct LandFlag {
  std::string_view landId;
  std::string_view flag;
};
constexpr LandFlag kLandFlags[] = {
    {"kemet", "residence.kemet"},
    {"niflheim", "residence.niflheim"},
    {"hallowmere", "residence.hallowmere"},
};

// Narrower than the flag table: hallowmere can be a home but not a starting choice.
bool openToStartingChoice(std::string_view landId) {
  return landId == "mainland" || landId == "niflheim" || landId == "kemet";
}

}  // namespace

const Land& Residence::landOf(const StoryFlags& flags) {
  return landOf([&flags](const std::string& f) { return flags.isTrue(f); });
}

const Land& Residence::landOf(const std::function<bool(const std::string& flag)>& isTrue) {
  // Table order decides if several flags are true: kemet comes before niflheim, and niflheim
  // before hallowmere. With no test function, every row is skipped and the mainland results.
  for (const auto& lf : kLandFlags) {
    if (!isTrue || !isTrue(std::string(lf.flag))) continue;
    const Land* land = Lands::byId(lf.landId);
    return land ? *land : Lands::mainland();
  }
  return Lands::mainland();
}

std::optional<std::string> Residence::townName(std::string_view landId) {
  if (landId == "mainland") return "Vyre Watch";
  if (landId == "kemet") return "Waset";
  if (landId == "niflheim") return "Kaldvik";
  if (landId == "hallowmere") return "Lanternfall";
  return std::nullopt;
}

std::string Residence::settledMessage(std::string_view landId) {
  return "You settled in " + townName(landId).value_or("Vyre Watch") + ". You will wake here after death.";
}

// Keeps at most one residence flag true once both lists are applied. For kemet it sets
// residence.kemet and clears the other two; for the mainland it sets none and clears all three. An
// unknown land gives no change at all, which differs from an empty one.
std::optional<ResidenceFlagChange> Residence::changesFor(std::string_view landId) {
  ResidenceFlagChange change;
  if (landId == "mainland") {
    for (const auto& lf : kLandFlags) change.clear.emplace_back(lf.flag);
    return change;
  }
  bool known = false;
  for (const auto& lf : kLandFlags) {
    if (lf.landId == landId) {
      change.set.emplace_back(lf.flag);
      known = true;
    } else {
      change.clear.emplace_back(lf.flag);
    }
  }
  if (!known) return std::nullopt;
  return change;
}

bool Residence::owesStartingChoice(const StoryFlags& flags, int64_t level) {
  // The chosen flag is needed because picking the mainland sets no residence flag; without it, a
  // level 1 player who chose the mainland would be asked again.
  return level <= 1 && !flags.isTrue(std::string(kChosenFlag)) && landOf(flags) == Lands::mainland();
}

std::optional<std::string> Residence::startingChoiceRejection(const StoryFlags& flags, std::string_view landId,
                                                              int64_t level) {
  // The land is checked before the player. Callers dereference the land lookup once this returns
  // no rejection, so the check must stay.
  if (!Lands::byId(landId) || !openToStartingChoice(landId)) return std::string("Nobody can settle there.");
  if (!owesStartingChoice(flags, level)) return std::string("You already have a home. A registrar can move it.");
  return std::nullopt;
}

ResidenceSettlement ResidenceAuthority::settlementOf(const Land& land) {
  ResidenceSettlement s;
  if (auto change = Residence::changesFor(land.id)) s.flags = change->set;
  // Added for every land, so an accepted choice never has an empty flag list. The join path
  // depends on that.
  s.flags.emplace_back(Residence::kChosenFlag);
  // For the mainland the destination stays empty, which means the actor is not moved.
  if (!(land == Lands::mainland())) s.destination = WaygateAuthority::landHome(land);
  return s;
}

WorldOutcomes ResidenceAuthority::chooseStarting(const ChooseStartingResidenceIntent& intent, ResidenceWorld& world) {
  WorldOutcomes out;
  TravelActor* actor = world.actor(intent.actorId);
  if (!actor) return out;
  const int64_t level = world.levelOf(*actor);
  if (auto rejection = Residence::startingChoiceRejection(actor->storyFlags, intent.landId, level)) {
    // A rejection carries its text but no flags, which is how it can be told from a success.
    out.emplace_back(StoryFlagsNotice{actor->id, {}, {}, *rejection, std::nullopt});
    return out;
  }
  const Land& land = *Lands::byId(intent.landId);
  const ResidenceSettlement s = settlementOf(land);
  // The flags are set before the move, so the new home already counts when the relocation runs.
  for (const auto& f : s.flags) actor->storyFlags.setTrue(f);
  const std::string where = s.destination
                                ? std::to_string(s.destination->floorId) + ":" + std::to_string(s.destination->x) +
                                      "," + std::to_string(s.destination->y)
                                : std::string("stay");
  WorldSimLog::info("starting residence actor=" + actor->id + " land=" + intent.landId + " to=" + where);
  const std::string actorId = actor->id;  // the move may change the actor table
  out.emplace_back(StoryFlagsNotice{actorId, s.flags, {}, Residence::settledMessage(intent.landId), std::nullopt});
  if (s.destination)
    appendEvents(out, world.relocateActorTo(actorId, s.destination->floorId, s.destination->x, s.destination->y));
  return out;
}

std::optional<ResidenceSettlement> ResidenceAuthority::newCharacterStart(const StoryFlags& flags,
                                                                         std::string_view landId, int64_t level) {
  // Must come before the dereference below: an unknown land id is turned away here.
  if (Residence::startingChoiceRejection(flags, landId, level)) return std::nullopt;
  return settlementOf(*Lands::byId(landId));
}

WorldOutcomes ResidenceAuthority::settleOnJoin(const std::string& actorId, std::string_view landId,
                                               ResidenceWorld& world) {
  ChooseStartingResidenceIntent intent;
  intent.actorId = actorId;
  intent.landId = std::string(landId);
  WorldOutcomes out;
  // Passes on only notices that carry flags. A rejection is dropped silently, and so are the other
  // outcomes of the relocation, though the move itself has taken place.
  for (auto& o : chooseStarting(intent, world)) {
    const auto* notice = std::get_if<StoryFlagsNotice>(&o);
    if (notice && !notice->flags.empty()) out.push_back(std::move(o));
  }
  return out;
}

}  // namespace vorthune
