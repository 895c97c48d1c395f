#pragma once
// The simulation's record of one monster: identity, place and vitals, the
// creature's fighting values, its AI timers and targets, effects over time
// and crowd control. The world model keeps one per monster; the monster
// rules, the hit rules and the save rules read and write it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imports/monster_services.h"
#include "sim/combat/combat_timers.h"
#include "sim/protocol/event_records.h"  // MonsterDisposition
#include "core/tile_geometry.h"
#include "sim/world/terrain_epoch.h"

namespace vorthune {

// The last four lines a monster asked of the terrain from where it stands
// to a foe, each with the answers asked of it so far (shots clear, a foot
// gap crossed, open to a chase: both at once), and the floor and terrain
// they crossed. A chaser held up behind others asks the same lines of its
// target every step, and one that finds no foe it can reach asks them of
// each foe near it (often three or four); an answer holds while its ends
// and that terrain are unchanged. The start is kept as a 32-bit tile and
// the end as a step from it of at most 127 tiles a side: a line past them
// is not kept.
struct ChaseLineMemo {
  enum Answer : uint8_t { kShotClear = 1, kFootGap = 2, kOpen = 4 };
  struct Line {
    int32_t fromX = 0, fromY = 0;
    int8_t dx = 0, dy = 0;
    uint8_t known = 0;  // the answers asked, as Answer bits (none: a free slot)
    uint8_t holds = 0;  // of those, the ones that hold
  };
  int64_t floorId = 0;
  LineTerrainStamp terrain;
  Line lines[4];  // the latest asked first
};

// A chaser's last planning that found no step with the path budget spent:
// its inputs and the answers its step and corner-cut tests gave for the
// tiles it asked, 8 x 8 tiles (bit 8 * row + column) whose corner lies
// `cornerDx`, `cornerDy` from the chaser, and what it came to. The monster
// movement asks the same tiles again before it plans anew.
struct alignas(64) KeptChasePlan {
  int64_t floorId = 0;
  int32_t fromX = 0, fromY = 0, goalX = 0, goalY = 0;
  int8_t cornerDx = 0, cornerDy = 0;
  bool wards = false, line = false;
  bool blocked = false, budgetAborted = false;
  uint8_t abortedPlans = 0;  // plannings the budget refused in it
  bool terrainOnly = false;  // its corner-cut tests read only the terrain
  uint64_t stepKnown = 0, stepOpen = 0;
  uint64_t cornerKnown = 0, cornerOpen = 0;
};
static_assert(sizeof(KeptChasePlan) == 64, "one line of the record");

// Aligned to a cache line, so that the lines below hold what the comments
// say: 10,000 records are megabytes, every pass over all monsters costs the
// lines of each record it reads, and past a few thousand monsters those
// lines come from memory, not the core's cache.
struct alignas(64) HeadlessMonsterSnapshot {
  // What the per-step passes over every monster read of every monster (the
  // watched list, the effects-over-time pass, the roster, the wild step,
  // the heal and special spells walks) lies on six lines: 0, 1, 4, 5, 6 and
  // 8, of which the wild step reads the first five. A large member of which
  // such a pass reads one field only (a timer's running seconds, an
  // optional's flag) straddles a line's edge so that its cold rest fills a
  // line no pass reads. The chase and fight fields
  // follow on lines 10 to 13, with the hit points a snapshot reports: a
  // monster without a target that stands still reads none of them. The
  // name's line and the rewards and resistances are read only by the few
  // steps that report, strike or die.
  //
  // Line 0.
  int64_t entityId = 0;
  int64_t floorId = 0;
  double worldX = 0;
  double worldY = 0;
  // Random switching: every wild step asks whether it switches.
  std::optional<double> targetSwitchIntervalSeconds;
  int64_t spriteId = 280;  // the creature id
  bool alive = true;
  // The running re-plan pause followed a step that others or the budget
  // refused: waiting it out is no failed chase either.
  bool chasePauseExcused = false;
  bool confusionLocked = false;
  // Its last chase planning found no step with the path budget spent and
  // chasePlan holds what it read: only then is that line read. A hint: a
  // kept planning answers only for the same inputs, whatever this says.
  bool chasePlanKept = false;
  MonsterAiType ai = MonsterAiType::melee;

  // Line 1: crowd control, then the bleeding's running seconds (the rest of
  // it is line 2).
  // A truce: calm while the talk runs; falling below the mark breaks it.
  double talkRemainingSeconds = 0;
  double stunRemainingSeconds = 0;
  double freezeRemainingSeconds = 0;
  // The running timers of crowd control (their strengths lie further on).
  double snareRemainingSeconds = 0;
  double slowRemainingSeconds = 0;
  double weakenRemaining = 0;
  double shardIceSlowSeconds = 0;
  // Effects over time.
  BleedingTimer bleeding;

  // Line 3, read when a monster reports: the name, then the text of the
  // target given up last, whose flag opens line 4.
  std::string name = "Monster";
  std::optional<std::string> lastDroppedTargetId;
  // Line 4. Change through the world model (it indexes monsters by target).
  std::optional<std::string> targetActorId;
  std::optional<int64_t> targetEntityId;

  // Line 5: the wild step's timers.
  double noTargetSeconds = 0;
  double roamIdleSeconds = 0;
  double stepCooldown = 0;
  double chaseReplanCooldown = 0;
  double attackCooldown = 0;
  double rangedCooldown = 0;
  double rootRemainingSeconds = 0;
  double spawnWorldX = 0;

  // Line 6: the rest of what the wild step reads, up to the owner's flag
  // of the disposition (the summon and truce ids fill line 7).
  double spawnWorldY = 0;
  double targetSwitchRemainingSeconds = 0;
  MonsterDisposition disposition;
  // Line 8, read by the roster and the effects-over-time pass, not by the
  // step: the heal pass and the special spells' pass ask every monster for
  // these, then the burning's running seconds (its rest fills line 9).
  std::vector<MonsterHealingSpell> healingSpells;
  std::vector<int64_t> specialSpellIds;
  BurningTimer burning;

  // Line 10: what a snapshot, a chase and a fight read.
  int64_t hp = 1;
  int64_t maxHp = 1;
  // Where the actor table last held the target (a hint, checked on use).
  mutable size_t targetActorSlot = 0;
  std::optional<double> stepFromWorldX;
  std::optional<double> stepFromWorldY;
  double speed = 0;
  double slowFactor = 1;
  double shardIceSlowFactor = 1;
  double weakenPercent = 0;
  int64_t damage = 0;
  int64_t attackRangeTiles = 1;
  int64_t stuckMoveFails = 0;
  std::vector<MonsterRangedAttack> rangedAttacks;
  std::vector<std::pair<int64_t, int64_t>> chaseStepQueue;
  std::optional<int64_t> chaseGoalTileX, chaseGoalTileY;
  std::optional<int64_t> kiteDistanceTiles;
  ChaseLineMemo chaseLine;

  // Motion as entity snapshots carry it.
  int64_t motionSequence = 0;
  double stepRemaining = 0;
  std::optional<double> stepFromX;
  std::optional<double> stepFromY;
  double stepSpeed = 0;

  double healCooldown = 0;
  int64_t healSpellIndex = 0;
  int64_t experienceReward = 0;
  int64_t armor = 0;
  CreatureResistanceSheet resistances;
  std::optional<std::string> spawnNodeKey;

  // Protection.
  double invulnerableSeconds = 0;
  // Thorns hold a monster in place while the root runs.
  int64_t thornsStackCount = 0;
  int64_t truceHpMark = 0;
  double truceCooldownSeconds = 0;
  std::optional<std::string> talkNpcId;

  int64_t rangedAttackIndex = 0;

  // The last line, read only by a chaser that plans while chasePlanKept.
  KeptChasePlan chasePlan;

  bool isOwnedSummon() const { return disposition.ownerActorId && disposition.summonId; }
  bool isTalkNpc() const { return disposition.talkNpcId.has_value(); }
  // Inline: every step asks them of the monster and of those near it.
  int64_t tileX() const { return tileOfPixel(worldX); }
  int64_t tileY() const { return tileOfPixel(worldY); }
  double percentFor(DamageElement element) const;
  // Outgoing damage after this monster's weakening.
  int64_t weakenedDamage(int64_t damage) const;
  double applyIncomingStun(double seconds, bool confusion = false);
  void applySlow(double seconds, double factor);
  // The slow of an ice shard's proc: 2 s at the factor (0..1); a weaker one
  // (larger factor) is refused while one runs, an equal one refreshes it.
  bool applyShardIceSlow(double factor);
  void clearChaseStepQueue() {
    chaseStepQueue.clear();
    chaseGoalTileX.reset();
    chaseGoalTileY.reset();
  }
  // Whom the monster belongs to (while a truce runs it names the truce NPC),
  // into a snapshot's record, keeping the texts it holds: a reused event
  // block takes it with no allocation.
  void writeDisposition(MonsterDisposition& out) const;
  const std::optional<std::string>& ownerActorId() const { return disposition.ownerActorId; }
  // Speed after slows and the ice-shard slow.
  double effectiveSpeed() const;
};

struct EntitySnapshotEvent;
// The fields every snapshot of a monster carries (id, floor, position,
// vitals, sprite, name and whom it belongs to); callers add what their
// moment knows. Clients take the owner and summon id from each snapshot, so
// one that left them out would turn an owned summon wild there.
void fillMonsterSnapshotBase(EntitySnapshotEvent& e, const HeadlessMonsterSnapshot& m);

}  // namespace vorthune
