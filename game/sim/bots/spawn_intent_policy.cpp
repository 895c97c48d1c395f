// The clean-up of a bot spawn from a client: its class must be on the bot
// roster, so it is cleaned beside the roster rather than in the protocol.
#include <algorithm>
#include <cstdint>

#include "imports/creature_balance.h"
#include "sim/bots/virtual_player_profile.h"
#include "sim/protocol/intent_policy.h"

namespace vorthune {

SpawnVirtualPlayerIntent sanitizeSpawnVirtualPlayerIntent(const SpawnVirtualPlayerIntent& intent) {
  SpawnVirtualPlayerIntent out;
  out.actorId = intent.actorId;
  out.classId = VirtualPlayerProfile::resolveRosterClass(intent.classId).value_or("");
  if (intent.level) out.level = std::clamp<int64_t>(*intent.level, 1, 10000);
  if (intent.weaponProficiency) out.weaponProficiency = std::clamp<int64_t>(*intent.weaponProficiency, 0, 50000);
  if (intent.equipmentGroup) out.equipmentGroup = std::clamp<int64_t>(*intent.equipmentGroup, 1, 9);
  if (intent.summonCreatureId && CreatureBalanceData::entryFor(*intent.summonCreatureId)) {
    out.summonCreatureId = intent.summonCreatureId;
  }
  return out;
}

}  // namespace vorthune
