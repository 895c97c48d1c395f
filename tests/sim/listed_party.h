#pragma once
// Parties for a test world: one list for every actor, or an answer per actor.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/world/world_teleport_part.h"

namespace vorthune::test {

class ListedParty final : public WorldParties {
 public:
  using Answer = std::function<std::vector<std::string>(const std::string& actorId)>;
  explicit ListedParty(Answer answer) : _answer(std::move(answer)) {}
  explicit ListedParty(std::vector<std::string> ids)
      : _answer([ids = std::move(ids)](const std::string&) { return ids; }) {}
  std::vector<std::string> partyMembersOf(const std::string& actorId) override { return _answer(actorId); }

 private:
  Answer _answer;
};

}  // namespace vorthune::test
