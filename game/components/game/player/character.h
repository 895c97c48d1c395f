#pragma once
// The local player's actor in the client world. With an intent submitter on
// the world manager (every world with a simulation) it only asks: each step
// it starts is published as a move start, refused steps snap back to the
// tile the simulation names, and loot, signs and stashes are requests. The
// hero owns its equipment, its tap queue and its walk state, and takes the
// game view's key events.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/game/click_move_route.h"
#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/pvp_policy.h"
#include "components/game/animation/gain_popups.h"
#include "components/game/appearance/worn_figure_gear.h"
#include "components/game/appearance/worn_gear_paint.h"
#include "components/game/items/client_bag.h"
#include "components/game/move_rejection_filter.h"
#include "components/ui/loot_filter/loot_filter_hold_handler.h"
#include "components/game/player/hud_status_readout.h"
#include "components/game/player/character_ports.h"
#include "components/game/player/target_cycle.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/player/vitals_hold.h"
#include "sim/game_difficulty.h"
#include "sim/items/equipped_wear.h"
#include "sim/forge/rite_stack_tracker.h"
#include "sim/items/ring_regen.h"
#include "imports/item_services.h"
#include "sim/combat/combat_math.h"
#include "sim/progression/combat_skills.h"
#include "sim/progression/skill_point_map.h"
#include "sim/protocol/story_flags.h"
#include "sim/protocol/actor_records.h"
#include "components/game/scheduler/function_queue.h"
#include "core/ordered_map.h"
#include "core/rng.h"
#include "imports/shop_import.h"
#include "platform/engine2d/events.h"
#include "platform/engine2d/keyboard.h"

namespace vorthune {

class LightEffect;
class EnemyPullSlideEffect;

class Weapon;

// What the hero is told when a shot finds no arrows.
inline constexpr std::string_view kOutOfArrowsText = "Out of arrows";
// A walk to a map point stopped by a hit.
inline constexpr std::string_view kWalkBrokenOffBanner = "Under attack: the walk stopped";
// A bite left unanswered (the hero has no target): the key that takes one.
inline constexpr std::string_view kBittenWithoutTargetBanner = "Under attack: press Space to target";
// Seconds without a bite after which the next bite starts a new fight.
inline constexpr double kFightLullSeconds = 10;
// A walk to a map point stopped a step before a pack would notice the hero.
inline constexpr std::string_view kWalkStoppedBeforePackBanner = "Monsters ahead: the walk stopped out of their reach";
// What a tap on a tile the hero cannot reach shows.
inline constexpr std::string_view kNoRouteText = "No way there";
// What Q says with no loot on the tiles it pulls from.
inline constexpr std::string_view kNothingToPullText = "No loot beside you to pull in";
// How far (in tiles, either way) the loot pull reaches.
inline constexpr int64_t kPullLootReach = 1;
// How far from a tapped map tile nobody can stand on a map walk looks for
// one to end on: a tap on the map is a few tiles wide.
inline constexpr int64_t kMapWalkNearRadius = 3;

class Character : public Creature,
                  public CharacterCombat,
                  public PvpCharacter,
                  public NpcTalkWalker,
                  public engine::e2d::KeyboardHandler {
 public:
  static constexpr double kWalkSpeed = 32;
  static constexpr int64_t kMoveQueueLimit = 2;
  static constexpr int64_t kPublishedStepsKept = 8;
  static constexpr int64_t kStarterBowClass = 435;
  static constexpr int64_t kStarterArrowClass = 436;
  static constexpr int64_t kStarterArrowCount = 200;
  static constexpr int64_t kWeaponSlot = 1;
  static constexpr int64_t kSecondWeaponSlot = 3;

  Character(int64_t spriteId, CreatureManager* creatureManager, std::optional<CharacterPieceAppearance> appearance,
            bool grantStartingKit, int64_t experience, int64_t level, int64_t maxHitPoints,
            WorldManager* worldManager, CharacterPorts ports = {});
  ~Character() override;

  CreatureKind kind() const override { return CreatureKind::character; }
  // The own guild's tag, none outside a guild.
  std::optional<std::string> nameplateGuildTag() const override;

  // ---- frame
  void update(double dt) override;
  void onRemove() override;

  // ---- input
  bool onKeyEvent(const engine::e2d::KeyboardEvent& event, const engine::e2d::KeySet& keysPressed) override;
  void onTap(engine::e2d::Vector2 worldPoint);
  // A tap on the hero's own figure, local to it.
  void setJoystickDirection(double dx, double dy);
  void stopHeldWalk();
  void lootNearby();
  void lootPull();
  // Whether the bag holds a potion the R or E key drinks.
  bool carriesPotion(character_rules::PotionKey kind) const;
  bool canUsePullLootHold() const;

  // ---- walking
  bool clickMoveTo(GridPosition tile, int64_t diagonalCost = 3, bool exactFirst = true,
                   std::optional<int64_t> maxExpansions = std::nullopt, bool nearbyFallback = true,
                   std::optional<TileXY> nearbyTarget = std::nullopt, std::optional<int64_t> pathLimit = std::nullopt);
  bool walkToGridTile(int64_t x, int64_t y);
  // The walk into an NPC's talk range, queued on the hero's own queue.
  FunctionQueue& talkQueue() override { return functionQueue; }
  bool walkToward(GridPosition tile) override { return clickMoveTo(tile); }
  // A walk the player set going from the map and no longer steers: a hit
  // from another (a monster's bite) stops it within a step, so the hero is
  // not marched on into a pack. False when no such walk runs.
  bool followedWalkActive() const { return _clickRoute.has_value() && _followedWalk; }
  bool breakOffFollowedWalk();
  // Another (a monster, or a player) hit the hero: such a walk stops; one
  // that has just ended lets the world map give way to the fight. Either
  // way the hero, with no target of its own, turns on what bites it.
  // `sourceEntityId`: the world's id of the monster that struck, 0 for none.
  void onAttackedByOther(int64_t sourceEntityId = 0);
  ClickMoveRoute* activeClickRoute();
  bool setPath(const std::vector<GridPosition>& path) override;
  void cancelMovement() override;
  // The simulation pulled the hero (an enemy's pull) on the viewed floor:
  // it stands on the end tile at once, stunned while its body slides there.
  void applyEnemyPull(int64_t fromX, int64_t fromY, int64_t toX, int64_t toY);
  // The slide of the last pull while it runs (a new pull replaces it).
  std::shared_ptr<EnemyPullSlideEffect> pullSlide() const { return _pullSlide.lock(); }
  void applyAuthorityMoveRejected(int64_t floorId, int64_t moveSeq, const std::string& reason, int64_t tileX,
                                  int64_t tileY);
  std::optional<int64_t> lockedTeleportLevelAt(GridPosition tile) const override;
  double walkAnimReferenceSpeed() const override { return 32; }
  const std::vector<PublishedStep>& publishedSteps() const { return _publishedSteps; }
  std::optional<TileXY> heldWalkDirection() const {
    return _joystickWalkDirection ? _joystickWalkDirection : _keyboardWalkDirection;
  }
  std::optional<TileXY> keyboardWalkDirection() const { return _keyboardWalkDirection; }
  bool leaping() const { return _leaping; }
  bool dying() const { return _dead || hitPoints < 1; }
  void trimWalkLookahead();
  HeldWalkEnqueueSkip tryEnqueueHeldWalk();

  // ---- following another player and stepping off its tile
  static constexpr double kFollowRepathSeconds = 0.35;
  void startFollowPeer(FollowablePeerPtr peer);
  void clearFollowPeer() {
    _followPeer.reset();
    _followRepathSeconds = 0;
  }
  // The F key: the nearest player on this floor, or stop following it.
  void toggleFollowNearestPeer();
  const FollowablePeerPtr& followPeer() const { return _followPeer; }

  // ---- leap and hop (presentation of an accepted leap or ground slam)
  static constexpr double kLeapSeconds = 0.45, kLeapPeak = 48, kHopSeconds = 0.28, kHopPeak = 19.2;
  void startLeap(std::optional<int64_t> faceTowardX, GridPosition fromTile, std::function<void()> onLanded,
                 GridPosition toTile);
  void startHop(std::function<void()> onLanded);
  bool hopping() const { return _hopping; }

  // ---- CharacterCombat
  bool isOnNonPvpGround() const override;
  bool opensDoors() const override { return true; }
  PathFinder::AvoidTest pathAvoidExtra() const override;

  // ---- layered sheets (the latest request wins; a failed load keeps the old)
  void loadLayeredSheets();
  const LayeredCharacterSheets::Ptr& layeredSheets() const { return _layeredSheets; }
  void setAppearance(const CharacterPieceAppearance& look);
  // What the worn gear adds to the drawing, as of the last equipment change.
  const WornFigureGear& wornGear() const { return _wornGear; }

  // ---- drawing
  void render(engine::gfx::Canvas& canvas) override;
  void renderBody(engine::gfx::Canvas& canvas) const override;
  void renderBodyUnderlay(engine::gfx::Canvas& canvas) const override;
  void renderBodyOverlay(engine::gfx::Canvas& canvas) const override;
  struct FloorReticle {
    engine::gfx::Rect rect;
    int64_t row;
    engine::gfx::Paint paint;
  };
  // The one reticle of the target, none without one: what the stage draws
  // each frame, without a list.
  std::optional<FloorReticle> floorReticle() const;
  // The green ring under the player the hero follows, while that player is
  // shown on the viewed floor.
  std::optional<engine::gfx::Rect> followReticleWorldRect() const;
  std::optional<FloorReticle> followReticle() const;
  std::optional<engine::gfx::Rect> targetReticleWorldRect() const;
  std::optional<int64_t> targetReticlePaintRow() const;
  double leapLift() const { return _leapLift; }

  // ---- floor and light queries
  bool isStairTile(int64_t x, int64_t y) const;
  bool tryOpenHolyForgeIfNear();
  bool isLivingOccupant() const;
  std::optional<int64_t> viewedFloorId() const { return manager ? manager->viewedFloor() : std::nullopt; }

  // ---- owned state
  Equipment equipment;
  Inventory inventory;
  FunctionQueue functionQueue;
  CharacterPorts ports;
  // The world of `ports` (an empty one when unbound).
  CharacterWorld& _world() const;
  // The spell layer of `ports` (the inert one when unbound).
  CharacterSpellPort& _spells() const;
  CharacterPieceAppearance appearance;
  int64_t level = 1;
  int64_t experience = 0;
  int64_t mana = 0;
  int64_t maxMana = 0;
  int64_t rebirths = 0;
  // The hunter class the save or the simulation gave (none: no class yet).
  std::optional<std::string> hunterClassId;
  double protectionSeconds = 0;
  double fightStatusRemainingSeconds = 0;
  double chaseRepathSeconds = 0;
  double glowPhase() const { return _glowPhase; }
  // The axe rage's bonus percent now and at its most (both 0 without it).
  struct RageLevel {
    double max = 0, current = 0;
  };
  RageLevel rageLevel() const;
  // One draw in [0, 1) of the hero's own dice (its damage and gem rolls).
  double nextRandomDraw() { return _rng.nextDouble(); }
  // ---- outcome mode: the hero settles hits, mana and loot only without a
  // simulation (no intent submitter on the world manager)
  bool clientAppliesLocalCombatOutcome() const { return !_hasSubmitter(); }

  // ---- targeting
  bool handleSpaceAction();
  void targetNearestMonster();
  // Takes the monster of the world's id `biter` (0: none) as the target,
  // when the hero has none and can shoot; false when it took none.
  bool answerBite(int64_t biter);
  bool isSpaceTargetable(const Creature& c) const;
  bool isOnCamera(const Creature& c) const;
  bool retainsTarget(const Creature& c) const;
  // Where the hero aims at a creature: its position, or for another player
  // the figure drawn for it when that stands nearer.
  engine::e2d::Vector2 combatPositionFor(const Creature& c) const;
  // Another player alive by the figure drawn for it once that has a pose,
  // else by its combat proxy.
  bool remoteTargetAlive(const Creature& remote) const;
  void detachTargetOnDeath() override;
  void clearTargetIfLost();
  TargetCycle<Creature*> targetCycle;

  // ---- attacks
  void callTargetLoop(double dt) override;
  bool targetInRange() const override;
  void dealDamage() override;
  Weapon* primaryWeaponItem() const;
  // Both hands hold one-handed melee weapons: the swing is a left burst with
  // the gear's damage bonus, then a right one 0.2 s later.
  std::optional<combat_math::DualWieldMeleeBursts> _dualWieldBursts() const;
  bool usesWandAttack() const;
  bool usesRangedAttack() const;
  bool consumeManaForWandShot();
  bool consumeAmmoForShot();
  PrimaryWeapon primaryWeapon() const override;
  bool spellArmed() const override { return false; }
  int64_t chaseRequests() const { return _chaseRequests; }

  // ---- incoming damage and statuses
  int64_t receiveDamage(int64_t amount, Creature* attacker, DamageElement element,
                        int64_t armorPenetration = 0) override;
  int64_t applyIncomingHeal(int64_t amount);
  // The hero's own hits in a world it settles itself: shadow step, axe rage,
  // the uniques' damage percent and stalk focus raise them; what they take
  // steals life and drains mana. With a simulation its events carry these.
  int64_t scaleOutgoingDamage(int64_t amount) const override;
  void onDealtDamage(int64_t dealt, DamageElement element) override;
  void applyPassiveLifeStealFromDealtDamage(int64_t dealt);
  void applyPassiveManaDrainFromDealtDamage(int64_t dealt);
  bool magicShieldActive = false;
  void applyMagicShield();
  void clearMagicShield();
  // ---- toggled buffs with a mana upkeep (paid here only in a detached world)
  std::optional<int64_t> hasteSpellId;
  int64_t hasteManaPerSecond = 0;
  double hasteManaDrainPercent = 0;
  double hasteSpeedBonus = 0;
  void applyHaste(int64_t spellId, int64_t manaPerSecond, double speedBonus, double drainPercent);
  void clearHaste();
  bool stalkActive = false;
  void applyStalk();
  void clearStalk();
  void breakStalkOnAttack() override { clearStalk(); }
  bool perseveranceActive = false;
  void applyPerseverance();
  void clearPerseverance();
  bool extractionActive = false;
  void applyExtraction();
  void clearExtraction();
  // Double hit has no upkeep here; the flag shows its stance look.
  bool doubleHitActive = false;
  static constexpr double kPerseverancePulseSeconds = 4;
  // 0 while night dash runs, 0.05 while stalking, else 1.
  double stealthOpacity() const;
  // ---- channels on one victim: life drain pulses blood for 10 s (dealt and
  // drunk here only in a detached world), consume soul holds its victim
  // while the simulation eats it; both stop on their own conditions.
  double lifeDrainElapsed = 0, consumeSoulElapsed = 0;
  Creature* lifeDrainTarget() const { return _lifeDrainVictim.lock().get(); }
  Creature* consumeSoulTarget() const { return _consumeSoulVictim.lock().get(); }
  void startLifeDrain(Creature& victim);
  void stopLifeDrain() override;
  // ---- PvpCharacter: what switching PvP off lets go of
  void releasePlayerEngagement() override { Creature::releasePlayerEngagement(); }
  const PvpSubject* currentTarget() const override { return target(); }
  bool isLifeDrainTarget(const Creature& c) const override { return lifeDrainTarget() == &c; }
  void lifeDrainPulse();
  void startConsumeSoul(Creature& victim);
  void stopConsumeSoul() override;
  bool isChannellingConsumeSoul() const override { return consumeSoulTarget() != nullptr; }
  static constexpr double kChannelSeconds = 10;
  // ---- the spell channel: the revive, held while the hero stands still
  // over a fallen player; starting one stops life drain
  std::optional<int64_t> channelSpellId;
  double channelRemainingSeconds = 0;
  Creature* channelTarget() const { return _channelTarget.lock().get(); }
  std::optional<std::string> channelTargetActorId;
  void startSpellChannel(Creature* target, std::optional<std::string> targetActorId, double seconds);
  void cancelSpellChannel();
  bool spellChannelRunning() const { return channelSpellId.has_value() && channelRemainingSeconds > 0; }
  // A revive channel on this fallen hero completed: back on its feet where
  // it fell, with full vitals and a clean slate.
  void reviveFromDenyDeath();
  // ---- blood aura: a square of pulses around the hero, once a second,
  // healing it from what they dealt (dealt here only in a detached world)
  double bloodAuraRemainingSeconds = 0;
  int64_t bloodAuraRadiusTiles = 0;
  void applyBloodAura(int64_t radiusTiles, double seconds);
  void clearBloodAura();
  void bloodAuraPulse();
  static bool _inBloodAuraRadius(const Creature& c, engine::e2d::Vector2 centre, int64_t radiusTiles);
  bool stoneSkinActive = false;
  // Whether a lasting spell of this hero is running now (the action bar
  // shows its slot as engaged); a haste answers for its own id only.
  bool isEotActive(int64_t spellId) const;
  void applyStoneSkin();
  void clearStoneSkin();
  // Stone skin slows the walk to a tenth on top of any slow.
  void refreshSpeedFromStatus() override;

  // ---- night dash and the shadow-step boost after it
  static constexpr double kShadowStepSeconds = 3;
  double nightDashRemainingSeconds = 0;
  double nightDashShadowStepSeconds = 0;
  double shadowStepRemainingSeconds = 0;  // what the HUD shows, kept equal
  void applyNightDash(double seconds);
  void clearNightDash();
  void breakNightDashOnAttack() override {
    if (nightDashRemainingSeconds > 0) clearNightDash();
  }
  bool inNightDash() const override { return nightDashRemainingSeconds > 0; }
  bool isUntargetable() const override { return nightDashRemainingSeconds > 0; }

  // ---- stalk focus: damage that grows at exactly three tiles from the target
  double stalkFocusBonus = 0;          // 0..3
  double stalkFocusLingerSeconds = 0;  // 0..4
  void syncStalkFocusFromActor(double bonus, double lingerSeconds);

  // ---- great light and the hero's own light
  struct OwnLight {
    double radius = 4;
    double innerStop = 0.28;
    double strength = 1;
    uint32_t colour = 0xFFFFFFFF;
    double boost = 0;
  };
  const OwnLight& ownLight() const { return _light; }
  // The light the scene lighting draws round the hero: made on first use
  // and kept in step with the own light (radius, colour without hue, core
  // stop, strength, and the great light's aura as its boost).
  std::shared_ptr<LightEffect> light();
  double greatLightRemainingSeconds = 0;
  double greatLightRadius = 0;
  void applyGreatLight(double seconds, double radiusTiles);
  void clearGreatLight();
  void setBrightGround(bool on);
  void setLightRadiusCap(std::optional<double> cap);
  std::optional<double> lightRadiusCap() const { return _lightRadiusCap; }

  // ---- statuses the simulation reports, counted down here between reports
  bool finalTrapActive = false;
  int64_t finalTrapCharges = 0;
  double finalTrapRemainingSeconds = 0;
  void applyFinalTrapStatus(bool active, int64_t charges, double seconds);
  int64_t momentumStacks = 0;
  double momentumDamagePercent = 0;
  double momentumRemainingSeconds = 0;
  void applyMomentumStatus(int64_t stacks, double damagePercent, double seconds);
  double combatStatusRemainingSeconds = 0;
  bool combatStatusTargeted = false;
  bool combatStatusShown = false;
  void applyCombatStatus(bool targeted, double seconds);
  void applyStunProtection(double seconds) { stunProtectionRemainingSeconds = _clampedSeconds(seconds, 30); }
  void applyFightStatus(double seconds) { fightStatusRemainingSeconds = _clampedSeconds(seconds, 900); }
  bool denyDeathActive = false;
  double denyDeathImmunitySeconds = 0;
  // 1 when deny-death is switched on, fading by 0.85 a second: the screen's
  // violet rim flares and settles.
  double denyDeathGlow = 0;
  // Switching the ward on shows it here and to the other players.
  // The swing rate from the gear, the tree and the missing hit points.
  void refreshAttackSpeed() { _refreshAttackSpeed(); }
  void applyDenyDeathActive() {
    const bool was = denyDeathActive;
    denyDeathActive = true;
    denyDeathGlow = 1;
    if (!was) _presentDenyDeathActivate();
  }
  void clearDenyDeath() {
    denyDeathActive = false;
    denyDeathGlow = 0;
  }
  // Filled by the class skills once they join; 0 keeps stuns whole.
  double passiveStunDurationReductionPercent = 0;
  double effectiveIncomingStunDuration(double seconds) const;
  void applyStun(double seconds);
  void applyFreeze(double seconds);
  void applyConfusionStun(double seconds);
  std::optional<engine::gfx::Color> damageColorOverride() const override;

  // ---- regeneration and the vitals hold
  GameDifficulty difficulty = GameDifficulty::normal;
  void tickRegen(double dt);
  void resetRegenTimers();
  void holdVitalsGain(int64_t hp, int64_t manaGain);
  void releaseVitalsHold() { _vitalsHold.release(); }
  int64_t displayHitPoints() const;
  int64_t displayMana() const;

  // ---- progression
  int64_t worldXpRate = 1;
  int64_t worldDropRate = 1;
  int64_t worldXpMultiplier() const;
  int64_t ringExperienceMultiplier() const;
  int64_t experienceMultiplier() const { return worldXpMultiplier() * ringExperienceMultiplier(); }
  void gainExperience(int64_t amount);
  // A monster the hero killed in a world it settles itself: its balance
  // experience, through `gainExperience`.
  void onKillReward(const Creature& victim) override;
  void applyProgression(int64_t experienceTotal, bool showPopups = true);
  // A classless hero from level 3 on takes the class its trained combat
  // skills call for; with popups the HUD shows the card and the chat line.
  void tryUnlockHunterClass(bool showPopups);
  // A class given from outside (the simulation, a save): the swing, the pace
  // and, in a world the hero settles, the maximum hit points follow it.
  void applyHunterClass(HunterClass hunterClass);
  // The combat skills: their levels give the element proficiencies and
  // resistances of the recompute. Trained here only in a detached world
  // (hits dealt and physical hits taken); beside a simulation it trains them.
  ElementProgression elementProgress;
  void applyElementProgress(const ElementProgression& progress);
  void grantCombatSkillXp(CombatSkill skill, int64_t hits = 1);
  CombatSkill combatSkillForHit(DamageElement element) const;
  // 2 for a physical hit of a two-handed melee weapon, else 1.
  int64_t proficiencyHitsForOutgoingHit(DamageElement element) const;
  // The character panel's lines about the class passives (none without a class).
  std::vector<std::string> passiveAbilityDescriptions() const;
  double spellCooldownReductionPercentFor(bool offensive = false) const;

  // ---- newly available spells
  // Spells whose arrival was already announced (or silently marked); saved,
  // so each spell is announced at most once per character.
  std::set<int64_t> celebratedSpellUnlockIds;
  // Marks the spells the level, class and points now make available, in
  // catalogue order, and returns the ones not marked before.
  std::vector<int64_t> markAvailableSpellsCelebrated();
  // Marks them and hands them to the controls with `showPopups`.
  void celebrateNewSpellUnlocks(bool showPopups = true);
  // The gains and level-ups floating over the hero, stepped once per update
  // and drawn on top of the body; display only (the authority holds the
  // experience).
  std::vector<ExperienceGainAnimation> experienceGainAnimations;
  std::vector<LevelUpAnimation> levelUpAnimations;

  // ---- death and return to life
  // The arena shows neither corpses nor blood.
  static bool showsDeadBodyOn(int64_t floorId) { return floorId != kArenaFloorId; }
  void beginDeath(Creature* killer) override;
  void finishDeath() override;
  void respawn();
  void respawnAt(int64_t x, int64_t y);
  void reviveFromAuthority(int64_t hp, int64_t mana, int64_t maxHp, int64_t maxMana, int64_t tileX, int64_t tileY);
  bool deniableDeath() const { return _deniableDeath; }
  std::optional<int64_t> deathFloorId() const { return _deathFloorId; }
  std::optional<GridPosition> deathTile() const { return _deathTile; }

  // ---- statuses the simulation reports
  double stunProtectionRemainingSeconds = 0;
  // Only a longer protection than what is left counts.
  void raiseStunProtection(double seconds) {
    if (seconds > stunProtectionRemainingSeconds) applyStunProtection(seconds);
  }
  SkillPointMap skillPoints;
  StoryFlags storyFlags;
  // The teleport stones found, as the simulation last reported them.
  std::vector<std::string> discoveredTeleportStoneIds;
  // The unique passives' running cooldowns as the simulation reported them.
  PassiveCooldownTracker passiveCooldowns;
  // The forged rites' stacks and cuts the simulation reports for this character.
  RiteStackTracker riteStacks;
  // The quest log as the simulation's quest events leave it.
  InsertionOrderedMap<std::string, QuestProgressEntry> questLog;
  // What the world keeps of the hero beyond vitals, money and bag, as its
  // events leave it: the save holds it and hands it to the next world.
  ActorRecords records;
  // The summon of this hero the world last reported alive.
  std::optional<int64_t> activeSummonEntityId;
  // The quest road without a simulation, through `ports.quests` (the
  // hero's own `CharacterQuests` when unset).
  bool acceptQuest(const std::string& questId);
  std::optional<std::string> turnInQuest(const std::string& questId);
  bool cancelQuest(const std::string& questId);

  // ---- money and the bag
  // A unique armour in the bag or worn: the body shows the unique aura.
  bool hasUniqueArmorCarried() const;
  int64_t gold = 0;
  int64_t vyreCoins = 0;
  // Coin and jewel numbers, fixed at the spot of the pickup.
  std::vector<GoldGainAnimation> goldGainAnimations;
  void addGold(int64_t amount);
  void pickupCurrency(int64_t amount, CurrencyMetal metal);
  void showJewelPickup(int64_t count, int64_t itemClassId);
  // (count, class) of every healing item in the bag, in bag order.
  std::vector<std::pair<int64_t, int64_t>> carriedPotionRows() const;
  // A quest reward: experience, gold and items, and the log moves past the
  // hand-in (the world mirrors that entry); nothing at all when its potions
  // would break the carry limit.
  bool applyQuestReward(const QuestRewardEvent& reward);
  // Buying from the general vendor without a simulation: every check before
  // anything changes, and a bag that refuses a unit part-way gets back
  // exactly what it held. Cart entries are (item id, quantity) in order.
  bool buyShopCart(const std::vector<std::pair<int64_t, int64_t>>& cart, const std::vector<ShopOffer>& offers);

  // ---- timed gear: worn-out rings and the pet's hunger, per frame. Only a
  // hero without a simulation counts them; beside one it shows the world's
  // clocks, and the world's equipment event takes a used-up ring away.
  void tickEquippedWearables(double dt);
  void adoptWornClocks(const items::WornClocks& clocks);
  void notifyEquipmentUI() override { _world().notifyEquipmentUI(); }
  // A new target picked by Space or a tap.
  void playTargetSound() override;

  // Selling from a bag slot: one unit (or the whole row of a one-off item),
  // or a whole stack. With a simulation only the sale intent goes out.
  bool sellInventorySlot(int64_t slot);
  bool sellAllInInventorySlot(int64_t slot);

  // Counted by every recompute of the gear-derived numbers.
  int64_t equipmentRecomputes() const { return _equipmentRecomputes; }
  void onEquipmentChange();

  // ---- the class passives and the gear's percents behind the recompute
  // The tree's attack speed plus rage and the gear's (those two capped at
  // 300), capped at 600: 20 swings a minute without any, 140 at the cap.
  double totalAttackSpeedBonusPercent() const;
  // The simulation paces the hero's steps: while its walk speed is in force
  // a recompute leaves the pace alone.
  void applyAuthoritativeNaturalWalkSpeed(double pxPerSec);
  void clearAuthoritativeWalkSpeed();
  bool authoritativeWalkSpeed() const { return _authoritativeWalkSpeed; }
  // The maxima of the class at the hero's level and points, with the gear's
  // flat bonus and its percent.
  int64_t classMaxHitPoints() const;
  int64_t classMaxMana() const;
  // Valor: the lower the hit points, the less a hit takes.
  double classDamageReductionPercent() const override;
  // The gear's damage-received percent (negative: less is taken).
  double damageTakenPercent() const override;
  // The two rings' regeneration, a forged ring scaled by its stat roll.
  RingRegenValues equippedRingRegen() const;

 private:
  void _onStepStarted(GridPosition next);
  void _onStepArrived(GridPosition tile);
  // A click route re-plans around a blocked step; any other step is dropped.
  bool routeStepBlocked(GridPosition tile) override;
  void lockedLevel(int64_t level) override;
  bool _planClickRoute(ClickMoveRoute& route);
  void _tickHeldWalkLocomotion();
  void _disableAutoFollowOnManualMove();
  void _clearFollowPeer() { clearFollowPeer(); }
  void _tickFollowPeer(double dt);
  void _pathTowardFollowPeer();
  void _unstickFromRemotePlayers();
  void _stepOffRemoteTile(TileXY tile);
  FollowablePeerPtr _followPeer;
  double _followRepathSeconds = 0;
  // The player (or the world) set the route aside: a map walk so ended has
  // not ended among a pack of its own.
  void _dropClickRoute() {
    _clickRoute.reset();
    _followedWalk = false;
  }
  // One hand's half of a dual-wield swing, on a target still there to take it.
  void _dealPhysicalMeleeBurst(Creature& target, int64_t base, int64_t armorPenetration, const std::string& hand);
  void _queueDualWieldSecondBurst(Creature& target, const combat_math::DualWieldMeleeBursts& bursts);
  // The wand's bolt or the bow's arrow, whose hit goes where it lands.
  void _launchShot(Creature& target, int64_t rolled, const DealDamageOptions& o, bool wand);
  bool _tapHitsWorldCreature(engine::e2d::Vector2 p) const;
  void _submit(std::shared_ptr<SimIntent> intent) const;
  bool _submitSale(int64_t slot, bool sellAll);
  bool _hasSubmitter() const { return worldManager && worldManager->clientRuntime != nullptr; }
  bool _hasLockedTeleportOnFloor() const;
  bool _stairLeadsToNonPvp(int64_t x, int64_t y) const;
  bool _isNonPvpTile(int64_t x, int64_t y) const;
  bool _inputSuspended() const;
  // The game screen's side of the hero's keys and taps (inert when unbound).
  CharacterControlsPort& _controls() const;
  // A follow effect of the hero's kind at its centre on the viewed floor,
  // told the other players through the world (held back by the throttle).
  void _sendFollowFx(std::string_view kind, const RemoteFollowFx::Send& send);
  void _queueTapActions(const character_rules::TapMeaning& meaning, engine::e2d::Vector2 tapPoint);
  engine::Future<void> _walkThenWait(GridPosition tile, bool exactFirst, std::optional<TileXY> nearbyTarget);

  engine::Duration _now() const;
  std::optional<TileXY> _keyboardWalkDirection;
  std::optional<TileXY> _joystickWalkDirection;
  std::optional<ClickMoveRoute> _clickRoute;
  // `_clickRoute` is a walk to a map point (walkToGridTile), or was one that
  // arrived (the route gone, the flag kept until the next hit or walk).
  bool _followedWalk = false;
  // The unanswered-bite banner is shown once a fight; a lull ends the fight.
  bool _toldBittenWithoutTarget = false;
  double _secondsSinceBite = kFightLullSeconds;
  void _tellBiteUnanswered();
  // The goal of the map walk last stopped before a pack: the player who taps
  // near it again means to go on, and is not stopped a second time.
  std::optional<TileXY> _packStopGoal;
  bool _packStopWaived = false;
  bool _packAhead(GridPosition here, GridPosition next) const;
  bool _planningClickRoute = false;
  std::vector<PublishedStep> _publishedSteps;
  MoveRejectionFilter _moveRejectionFilter;
  bool _leaping = false, _hopping = false;
  double _leapLift = 0, _leapElapsed = 0;
  std::weak_ptr<EnemyPullSlideEffect> _pullSlide;
  double _bloodAuraPulseClock = 0;
  void _tickBloodAura(double dt);
  std::weak_ptr<Creature> _lifeDrainVictim, _consumeSoulVictim;
  double _lifeDrainTickClock = 0;
  void _tickLifeDrain(double dt);
  void _tickConsumeSoul(double dt);
  void _relayChannel(std::string_view kind, const Creature* victim, bool end, double seconds = kChannelSeconds);
  void _showChannel(const std::shared_ptr<Creature>& victim, bool consumeSoul);
  std::weak_ptr<Creature> _channelTarget;
  void _tickSpellChannel(double dt);
  void _completeSpellChannel();
  std::optional<GridPosition> _leapFromTile, _leapToTile;
  engine::e2d::Vector2 _leapFromPixel, _leapToPixel;
  std::function<void()> _onLeapLanded;
  void _tickLeap(double dt);
  void _finishLeap();
  void _cancelLeap();
  double _glowPhase = 0, _auraPhase = 0, _cracklePhase = 0;
  // The stances on at the last update; a newly set bit plays its visuals.
  int _stanceMask = 0;
  void _updateStanceVisuals();
  LayeredCharacterSheets::Ptr _layeredSheets;
  WornFigureGear _wornGear;
  HeldWeaponImages _heldWeaponImages;
  void _noteWornGear();
  void _paintHeldWeapon(engine::gfx::Canvas& canvas, const WornHeldWeapon& weapon) const;
  WornGearSpot _wornGearSpot() const;
  int64_t _bodyAnimFrame() const;
  std::shared_ptr<int> _sheetsRequest;
  int64_t _equipmentRecomputes = 0;
  // Until the constructor ends, the maxima and pace it was given hold.
  bool _built = false;
  bool _authoritativeWalkSpeed = false;
  void _refreshAttackSpeed();
  // Another player's presence figure once it has a pose, else none.
  FollowablePeerPtr _posedPresenceOf(const Creature& remote) const;
  bool _remotePlayerInRange(const Creature& remote) const;
  // Sends the hero's arrow or wand shot to the other players.
  void _relayShot(const std::string& kind, engine::e2d::Vector2 from, engine::e2d::Vector2 to);
  void _refreshNaturalWalkSpeed();
  void _syncMaxHitPointsFromClass();
  void _syncMaxManaFromClass();
  int64_t _chaseRequests = 0;
  // Where the hero stood at the last target loop: a step away from the
  // target is told from one towards it.
  std::optional<engine::e2d::Vector2> _targetLoopFrom;
  VitalsHold _vitalsHold;
  bool _deniableDeath = false;
  std::optional<int64_t> _deathFloorId;
  std::optional<GridPosition> _deathTile;
  void _returnToLife(int64_t x, int64_t y);
  // Alive again: no death tile, floor or deniable death left.
  void _clearDeathState();
  void _dropTargetInputAndBuffs();
  Rng _rng{0x5eed4e20};
  double _hpRegenClock = 0, _manaRegenClock = 0, _hpRegenCarry = 0, _manaRegenCarry = 0;
  double _ringHpRegenCarry = 0, _ringManaRegenCarry = 0;
  double _hasteManaClock = 0, _magicShieldManaClock = 0, _stalkManaClock = 0, _perseveranceManaClock = 0,
         _extractionManaClock = 0, _perseverancePulseClock = 0;
  void _tickPerseverancePulse(double dt);
  // Keeps the rage's orbit aura on the hero while the glow layer draws it.
  void _tickRageAura();
  // Pays one buff's upkeep for dt; false when the mana ran out (the caller
  // ends the buff).
  bool _payUpkeep(double& clock, int64_t cost, double interval, double dt);
  void _tickItemCooldowns(double dt);
  void _tickUpkeepBuffs(double dt);
  // The timed statuses of one frame, in the frame's order.
  void _tickNightDash(double dt);
  void _beginShadowStepDamageBoost();
  void _clearShadowStepDamageBoost(bool fromNightDash);
  void _tickShadowStepDamageBoost(double dt);
  void _tickStalkFocus(double dt);
  void _tickGreatLight(double dt);
  void _tickReportedStatuses(double dt);
  void _tickFinalTrap(double dt);
  void _setLightRadius(double radius);
  double _cappedLightRadius(double radius) const {
    return _lightRadiusCap && radius > *_lightRadiusCap ? *_lightRadiusCap : radius;
  }
  // NaN and negative times are "off"; the rest is held to [0, cap].
  static double _clampedSeconds(double seconds, double cap) {
    return std::isfinite(seconds) ? std::clamp(seconds, 0.0, cap) : 0.0;
  }
  void _pushLight();
  OwnLight _light;
  // Weak: the light holds the hero as its anchor, and whoever shows it (the
  // world's light sources) keeps it; a strong hold here would be a cycle.
  std::weak_ptr<LightEffect> _lightEffect;
  std::optional<double> _lightRadiusCap;
  bool _brightGround = false;
  double _greatLightDuration = 0;
  bool _greatLightDimmed = false;
  void _updateGainAnimations();
  // A new level reached: one popup, and the level-up flourish while mounted.
  void _presentLevelUp();
  // The top bar and the experience bar read the level and experience from here.
  void _publishProgress() const;
  void _applyClassPassives();
  // The other players see a follow effect of `kind` at the hero's centre.
  void _relayFollowFx(std::string_view kind, const RemoteFollowFx::Send& send = {});
  // A lasting look (stone skin) switched on or off for the others.
  void _relayLastingFx(std::string_view kind, bool on);
  // A denied death: the proc over the hero, also for the other players.
  void _presentDenyDeathProc();
  void _presentDenyDeathActivate();
  // Pull-loot key: a short press pulls, a hold of a second opens the filter.
  // The pull-loot key's press-and-hold: a tap pulls, 1 s opens the filter.
  std::unique_ptr<LootFilterHoldHandler> _lootHold;
  LootFilterHoldHandler& _lootHoldHandler();
  // Lets a tap action that completes after the hero is gone find it gone.
  std::shared_ptr<Character*> _self;
};

// The world's move-start hook: each published step becomes one
// MoveStartIntent of actor "local" through the world's intent submitter.
// Nothing is sent while `holdBack` answers true (the simulation link stalls,
// or a floor change is in flight).
using MoveStartPublisher = std::function<void(int64_t floorId, int64_t fromX, int64_t fromY, int64_t dx, int64_t dy,
                                              double speed, int64_t moveSeq)>;
MoveStartPublisher makeMoveStartPublisher(WorldManager& world, std::function<bool()> holdBack = {});

}  // namespace vorthune
