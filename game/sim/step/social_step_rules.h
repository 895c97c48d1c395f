/*
 * Declares the social rules as the owner of the party and summon authorities, whose state lasts as
 * long as the object. The step works through the overridden methods, while `parties()` and
 * `summons()` open the same two members to other code.
 */
#pragma once
// The world step's social family: the party rules of this world, the
// activity summons, chat and player inspection.
#include "sim/social/activity_party_summon.h"
#include "sim/social/party_authority.h"
#include "sim/step/world_step_families.h"

namespace vorthune {

class StepSocialRulesFromSocial final : public StepSocialRules {
 public:
  SimEvents apply(const SimIntent& intent, HeadlessDungeonState& world) override;
  SimEvents chat(const ChatIntent& intent, HeadlessDungeonState& world) override;
  std::vector<std::string> partyMembersOf(const std::string& actorId) override;
  std::map<std::string, int64_t> applyExperienceShares(HeadlessDungeonState& world,
                                                       std::map<std::string, int64_t> shares,
                                                       const std::string& killerId) override;
  SimEvents offerAfterOpen(const OpenInstanceIntent& intent, const SimEvents& opened,
                           HeadlessDungeonState& world) override;
  SimEvents offerAfterTravel(const std::string& actorId, const SimEvents& travelled,
                             HeadlessDungeonState& world) override;
  SimEvents detachActor(const std::string& actorId, HeadlessDungeonState& world) override;
  SimEvents rejoinKeptParty(const Party& kept, HeadlessDungeonState& world) override {
    return _parties.rejoinKept(kept, world);
  }
  // Hands out copies: the list stays usable when parties change later, and edits to it don't reach
  // the authority.
  std::vector<Party> liveParties() const override {
    std::vector<Party> out;
    for (const auto& [id, party] : _parties.parties()) out.push_back(party);
    return out;
  }

  // Unlike `liveParties`, this gives the live object, so changes take effect at once and the
  // reference ends with these rules.
  PartyAuthority& parties() { return _parties; }
  ActivityPartySummonAuthority& summons() { return _summons; }

 private:
  // Held by value, so a second rules object would start with its own, separate parties.
  PartyAuthority _parties;
  ActivityPartySummonAuthority _summons;
};

}  // namespace vorthune
