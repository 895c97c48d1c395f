#pragma once
// Ranged casts of monsters that run their own AI on the client (a world
// without an intent submitter): the check, the relay, the launch and the
// hits on the local character and remote players.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine2d/vector2.h"

namespace vorthune {

class Creature;
class SpellCaster;
class SpellFxPort;
struct MonsterRangedAttack;
struct NetSpellFx;
struct SpellDef;

// What a monster's cast reaches beyond the creatures: the effects of this
// screen, the relay to peers and the local character (for its mana).
struct MonsterSpellPorts {
  SpellFxPort* fx = nullptr;
  std::function<void(const NetSpellFx&)> broadcast;
  SpellCaster* localCharacter = nullptr;
};

enum class MonsterCastFamily { none, arrow, deathBolt, heavyMissile, lightning, rock, chain, area, wave };

namespace Spells {

// The monster's damage times the attack's multiplier, to the nearest
// integer, held to the attack's bounds.
int64_t monsterRangedSpellDamage(int64_t totalDamage, const MonsterRangedAttack& attack);
MonsterCastFamily monsterCastFamilyFor(const MonsterRangedAttack& attack);
std::optional<std::string> hybridElementForSpell(int64_t spellId);
// Hop i of a monster's chain: the damage x the chain falloff, held to 1..9999.
int64_t monsterChainHopDamage(int64_t damage, int64_t hop);

// The chain of a chain lightning from its first victim: at most jumps + 1
// creatures, each the nearest living one within the radius of the last,
// never the caster, on the caster's floor; a monster's chain only jumps
// between players.
std::vector<Creature*> _buildLightningChain(const Creature& caster, Creature& first, int64_t radiusTiles,
                                            int64_t jumps);

// One ranged attack of `monster` on `target`; false when a check fails
// (the AI keeps the attack for its next try).
bool castMonsterRangedAttack(Creature& monster, Creature& target, const MonsterRangedAttack& attack,
                             const MonsterSpellPorts& ports);
// One ray of a monster's wave reaching `hit` at `distancePixels`. Every
// ray strikes; `drawn` only on the first that reaches `hit`, so the shards
// or the frost of rays that strike it together show once.
void _applyMonsterHybridWaveHit(Creature& monster, const SpellDef& spell, Creature& hit, double distancePixels,
                                int64_t damage, const MonsterSpellPorts& ports, bool drawn = true);

}  // namespace Spells
}  // namespace vorthune
