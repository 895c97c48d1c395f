#pragma once
// The steps both kinds of player hits share: the attacker's chain of
// scalings, its tree and sheet as the hit reads them, the swing clock and
// the status a damage event reports. The monster and player hit files hold
// what is their own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_state.h"
#include "sim/protocol/event.h"

namespace vorthune::combat_hits {

// A basic swing may land one world step early: intents ride on step edges.
inline constexpr double kSwingToleranceSeconds = 0.05;

inline void appendIf(SimEvents& out, SimEventPtr e) {
  if (e) out.push_back(std::move(e));
}

inline const CombatUniqueRules* uniquesOf(const CombatWorldState* s) { return s ? s->uniques : nullptr; }
inline const CombatNeighbours* neighboursOf(const CombatWorldState* s) { return s ? s->neighbours : nullptr; }

// The per-actor clock of basic attacks: one swing per interval, the two
// halves of a dual swing counting once. Checked before the hit, committed
// once the hit landed.
struct SwingGate {
  SwingClock* clock = nullptr;
  double now = 0;
  bool secondHalf = false;

  static SwingGate open(CombatWorldState* state, const HeadlessDungeonState* world, const HeadlessActor* a,
                        std::string_view kind, bool& allowed);

  void commit(std::string_view kind) {
    if (!clock) return;
    if (secondHalf) {
      clock->halfOpen = false;
      return;
    }
    clock->startedAt = now;
    clock->halfOpen = kind == "melee_left";
  }
};

// Whether the actor's next basic swing may start now, by the clock the
// swing gate keeps (no combat state: always).
bool swingReady(const CombatWorldState* state, const HeadlessDungeonState& world, const HeadlessActor& a);

// Who the chain aims at: a player (PvP steps), whether the target's record
// is known and impaired, and where a critical strike is reported.
struct ChainTarget {
  HeadlessDungeonState* world = nullptr;
  const std::string* playerId = nullptr;
  bool hasRecord = false;
  bool impaired = false;
  bool* crit = nullptr;
};

// The attacker chain of scalings between the roll and the defender.
struct ChainResult {
  int64_t d = 0;
  int64_t penetration = 0;
  bool ok = false;
};

// The one status a damage event reports: the spell's crowd control first,
// then the ammunition's freeze, slow or burn.
struct HitStatus {
  std::optional<std::string> kind;
  double seconds = 0;
  double slowSeconds = 0;
  double slowFactor = 0;
};

// What the unique rules did to the primary target, for the status report.
struct UniqueHitStatus {
  std::optional<CombatUniqueRules::ShardProc> shard;
  bool bleed = false;
  bool momentumSlow = false;
  bool kindleBurn = false;
  std::pair<std::optional<std::string>, double> control;
};

inline bool isStunLike(std::string_view kind) { return kind == "stun" || kind == "confusion"; }

// The attacker's tree as the hit reads it now (see AttackerHitContext::tree).
const AttackerHitContext::TreeReads& treeOf(AttackerHitContext& c, const HeadlessActor& a);

// Whether the hit's life steal and mana leech can restore nothing at all
// (as _restoreOnHitTo finds it), read from the tree as it stands now; with
// `inert` the unique steal and leech answer 0 (see spellHitHooksInert).
bool restoresNothing(AttackerHitContext& c, const HeadlessActor& a, const CombatWorldState* combat, bool inert = false);

// The sheet's armour penetration with the tree's added, at most 100.
int64_t penetrationOf(const CombatSheetSnapshot& sheet, int64_t tree);

ChainResult attackerChain(int64_t outgoing, std::string_view kind, const AttackFlags& f,
                          std::optional<int64_t> spellId, HeadlessActor* attacker,
                          const std::optional<ActorSnapshot>& view, const CombatSheetSnapshot& sheet,
                          CombatWorldState* state, bool basicHit, bool paidSpellHit,
                          const UniqueProcTarget& procTarget, int64_t targetHp, int64_t targetMaxHp, Rng& rng,
                          SimEvents& stealthEvents, const ChainTarget& target, AttackerHitContext& c);

// The status of a spell's crowd control that held (none: an empty status).
HitStatus crowdControlStatus(const std::optional<SpellCrowdControl>& cc, std::optional<double> ccSeconds);

HitStatus statusFrom(const std::optional<SpellCrowdControl>& cc, std::optional<double> ccSeconds,
                     const UniqueHitStatus& unique, const AmmoOnHitResult& ammo);

// The tree's crowd control for its spells (a chance of 0 still draws),
// else the catalogue's. The tree's is worked out once per loadout with the
// other tree reads (it follows the spell and the tree alone), the chance
// drawn per hit. `targetBurning`: the victim burns as the hit lands.
std::optional<SpellCrowdControl> rolledCrowdControl(AttackerHitContext& c, Rng& rng, bool targetBurning = false);

// The attacker's view and record as they stand now (a hit may have changed
// its hit points): read from the record when the ports' view is the record.
void refreshAttacker(AttackerHitContext& c);

// The attacker's sheet, read again only when a sheet was set since or its
// level may have moved (the default sheet follows the experience).
const CombatSheetSnapshot* attackerSheet(AttackerHitContext& c);

// The cast's outgoing damage for one hit: a damage that drew nothing is the
// same for every target of the sheet, so it is worked out once.
int64_t castOutgoing(AttackerHitContext& c, DamageElement element, const CombatSheetSnapshot& sheet, Rng& rng);

}  // namespace vorthune::combat_hits
