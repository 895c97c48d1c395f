#pragma once
// The drawn figure of another player: identity, vitals, floor, facing, look
// and gear, stealth, and a motion state that turns sparse authoritative
// input (poses, step starts, pulls, warps, leaps and hops) into smooth
// movement on screen. One per remote actor id, owned by the presence layer.
//
// Peer sprite, piece, layer and item ids only select catalogue entries; an
// id the catalogues do not know draws the default look.
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "components/game/appearance/layered_character_sheets.h"
#include "components/game/appearance/worn_gear_paint.h"
#include "components/game/animation/character_auras.h"
#include "components/game/authoritative_motion_buffer.h"
#include "components/game/creatures/combat_hud_name_label.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/mmo_client_presence.h"
#include "components/game/map/ghost_actor.h"
#include "components/game/map/y_sorted_stage.h"
#include "components/game/creatures/followable_peer.h"
#include "net/client/net_records.h"
#include "platform/engine2d/position_component.h"
#include "platform/ui/notifier.h"
#include "sim/items/armor_looks.h"

namespace vorthune {

class WorldManager;
class RemotePlayerSim;
class FxComponent;
class LootBat;
class NetPlayerProxy;
class NetPresenceLayer;
struct ActorSprite;
struct MoveStartedEvent;
struct ActorPulledEvent;

// What a proxy asks of the world it is drawn in: the other player's combat
// counterpart, the hero's targeting, following and armed spell, the glow
// layer and its setting, and the scene's effects. The solo world answers in
// every way the game runs (`SoloWorld::PresenceSite`,
// solo_world_replication.cpp); a test answers with its recorder.
class ProxyWorld {
 public:
  virtual ~ProxyWorld() = default;
  // The counterpart under this actor id (none without one); `ensure` makes
  // one first (the hub's ensureRemoteSim).
  virtual RemotePlayerSim* counterpart(const std::string& actorId, bool ensure) = 0;
  // Targets a counterpart for combat, once PvP is on (checked by the proxy).
  virtual bool pvpEnabled() const = 0;
  virtual void target(RemotePlayerSim& sim) = 0;
  // The hero starts following this proxy.
  virtual void follow(NetPlayerProxy& proxy) = 0;
  // The glow layer that takes unique gear glows (none paints the plain
  // looks), and the enhance glow setting.
  virtual GlowSpawners* glowSpawners() const = 0;
  virtual bool enhanceGlowShown() const = 0;
  // The spell waiting in launch mode for a target or point, if any; the
  // revive started on this fallen player (true when it started); the end of
  // launch mode; a ground cast of the armed spell at a world point (true when
  // it took the tap).
  virtual std::optional<int64_t> armedLaunchSpell() const = 0;
  virtual bool reviveOnProxy(NetPlayerProxy& proxy) = 0;
  virtual void clearLaunchMode() = 0;
  virtual bool groundCast(engine::e2d::Vector2 point) = 0;
  // Adds an effect to the scene on a floor (the magic shield's stomps).
  virtual void addFx(const std::shared_ptr<FxComponent>& fx, int64_t floorId) = 0;
};

// What a long press on another player offers: the actions of the card.
struct PlayerActionTarget {
  std::string actorId;
  std::string name;
  std::function<void()> attack, follow;
  // The player's figure; inspecting waits until it stands (false once it is gone).
  std::weak_ptr<const NetPlayerProxy> figure;
  bool figureMoving() const;
};

// The open player card, process-wide (one pointer at a time); it tells its
// listeners of every change.
class PlayerActionMenuState : public engine::ui::ChangeNotifier {
 public:
  const std::optional<PlayerActionTarget>& target() const { return _target; }
  void open(PlayerActionTarget t);
  void close();
  void closeFor(const std::string& actorId);

 private:
  std::optional<PlayerActionTarget> _target;
};
PlayerActionMenuState& playerActionMenuState();

// A player on a floor below the viewed one is drawn through the holes of the
// viewed floor (the ghost layer asks it as a ghost).
class NetPlayerProxy : public engine::e2d::PositionComponent,
                       public FollowablePeer,
                       public GhostActor,
                       public PlatedFigure,
                       public StageActor {
 public:
  static constexpr double kHoldSeconds = 0.45;
  static constexpr double kMaxPoseAgeSeconds = 0.25;

  NetPlayerProxy(std::string name, std::string peerId, WorldManager* world);

  // The world it is drawn in (none: an empty one: no counterpart, no PvP,
  // nothing armed, no glow layer), and the presence layer that holds it
  // (told when its vitals change, to move it to or from the corpse layer).
  ProxyWorld* site = nullptr;
  NetPresenceLayer* owner = nullptr;

  // ---- inputs
  void applyPose(const NetPose& pose, bool authoritySnap = false);
  void applyMoveStarted(const MoveStartedEvent& e, int64_t localFloorId);
  void applyActorPulled(const ActorPulledEvent& e, int64_t localFloorId);
  void warpToAuthority(int64_t floorId, std::optional<int64_t> hp, int64_t localFloorId, std::optional<int64_t> maxHp,
                       int64_t tileX, int64_t tileY);
  void playLeapArc(engine::e2d::Vector2 from, engine::e2d::Vector2 to);
  void playHopArc(engine::e2d::Vector2 from, std::function<void()> landed, engine::e2d::Vector2 to);
  void applyVitals(int64_t hp, int64_t maxHp);
  void applyOverhealShield(int64_t shield);
  // The magic shield's stars on each new tile, 0.15 s apart at most once;
  // true when one was added.
  bool stompShieldStep(double dt);

  // ---- engine steps
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  void onMount() override;
  void onRemove() override;
  void renderBody(engine::gfx::Canvas& canvas) const;
  void renderHp(engine::gfx::Canvas& canvas) const;
  void renderName(engine::gfx::Canvas& canvas, double lift = 0);
  // ---- the plate and bar, drawn by the creature HUD on the local floor
  // (so they keep apart from the hero's and the others'); through a hole
  // by the figure itself
  engine::e2d::Vector2 plateAnchor() const override;
  bool showsPlate() const override;
  engine::gfx::Rect plateBox() override;
  void renderPlate(engine::gfx::Canvas& canvas, double lift) override;
  std::optional<std::string> bubbleKey() const override { return peerId; }
  // The guild tag its name plate shows, from the client's guild state.
  std::optional<std::string> nameplateGuildTag() const;
  // The name plate's top: -4.35 less the text height, one more with a shield.
  double namePlateY(double textHeight) const { return -4.35 - textHeight - (shield >= 1 ? 1 : 0); }
  bool containsLocalPoint(engine::e2d::Vector2 p) const override;

  // ---- gestures (taken only on the local floor with a pose)
  bool onTapDown();
  bool onTapUp();
  void onTapCancel();
  bool onLongTapDown();
  void selectAsCombatTarget();
  // A tap with a point spell armed: revive on a fallen player, else the
  // spell at the player; true when the tap went to the spell.
  bool tryPointTargetLaunch();
  void openActionMenu();
  std::shared_ptr<NetPlayerProxy> sharedProxy() { return std::static_pointer_cast<NetPlayerProxy>(shared_from_this()); }

  // ---- FollowablePeer
  bool inWorld() const override { return parent() != nullptr; }
  bool onFloor(int64_t f) const override { return floorId == f; }
  bool hasPose() const override { return _hasPose; }
  engine::e2d::Vector2 shownPosition() const override { return position; }
  TileXY authGridTile() const override;
  int64_t shownHitPoints() const override { return hp; }

  // ---- GhostActor
  std::optional<int64_t> ghostFloorId() const override { return floorId; }
  engine::gfx::Rect ghostBox() const override { return toRect(); }
  void renderGhost(engine::gfx::Canvas& canvas) override { renderTree(canvas); }
  // ---- the stage: drawn in the row of its tile, between the obstacle rows,
  // so walls and trees in front of it cover it as they cover the hero
  engine::gfx::Rect stageBox() const override { return toRect(); }
  int64_t stageRow() const override { return int64_t(std::floor((toRect().top + 8) / 16)); }
  bool stageShown(std::optional<int64_t>) const override { return isMounted() && onLocalFloor; }
  void renderStage(engine::gfx::Canvas& canvas) override { renderTree(canvas); }

  // What a loadout draws: the held weapons (right hand first) with their
  // shown element and unique flag, wings, enhance levels and unique armour.
  static WornFigureGear wornGearOf(const MmoRemotePlayerLoadout& gear, int64_t headEnhanceLevel,
                                   const items::ArmorLayerSet& armorLayers);

  // ---- drawing sizes
  double visualWidth() const;
  double visualHeight() const;
  double visualOverhang() const;
  // Before the layered sheets are in: the catalogue creature's walk strip
  // for `spriteId` (none: the still sprite draws), and its frame in use.
  const ActorSprite* creatureStrip() const;
  int64_t creatureStripFrame() const;
  bool showsBody() const { return onLocalFloor && _hasPose && hp > 0 && !nightDash && !stalk; }

  // ---- state
  std::string peerId;
  WorldManager* world;
  std::string name;
  int64_t hp = 1, maxHp = 1;
  bool vitalsKnown = false;
  int64_t shield = 0;
  int64_t level = 1;
  int64_t floorId = 0;
  int64_t facingX = 0, facingY = 0;
  int64_t spriteId = 45;
  CharacterPieceAppearance appearance;
  // Weapons, pet, wings, armour levels and the unique flags, each part kept
  // while a pose lacks it.
  MmoRemotePlayerLoadout gear;
  int64_t headEnhanceLevel = 0;
  items::ArmorLayerSet armorLayers;
  WornFigureGear wornGear;
  HeldWeaponImages heldWeaponImages;
  double effectTime = 0, glowPhase = 0;
  LayeredCharacterSheets::Ptr layeredSheets;
  double walkSpeed = 0;
  bool moving = false;
  bool onLocalFloor = true;
  bool corpseSuppressed = false;
  bool nightDash = false, stalk = false;
  bool leaping = false, hopping = false;
  double leapElapsed = 0;
  engine::e2d::Vector2 leapFrom, leapTo;
  double lift = 0;
  std::optional<double> holdTimer;
  int64_t walkCycle = 0;
  engine::e2d::Vector2 authPosition;
  engine::e2d::Vector2 velocity;
  double poseAge = 0;
  AuthoritativeMotionBuffer motion{MotionSmoothing::remotePlayers()};
  std::optional<engine::e2d::Vector2> pullTarget;
  engine::e2d::Vector2 pullOrigin;
  double pullElapsed = 0;
  double pullDuration = 0.35;
  double visualWalkSpeedHint = 0;
  RemoteStompTracker stomps;
  // The worn pet, circling while the body shows.
  std::shared_ptr<LootBat> pet;
  CombatHudNameLabel nameLabel, badgeLabel;

 private:
  // The bar drawn once per change of the vitals and copied afterwards.
  mutable SnappedRaster _hpBar;
  mutable int64_t _barHp = -1, _barMaxHp = -1;
  void setFacing(int64_t fx, int64_t fy);
  void applyWalkPose(const AuthoritativeMotionPose& p);
  void advancePullSlide(double dt);
  void tickLeap(double dt);
  // The arc's motion, shared by the leap and the slam's hop.
  void beginArc(engine::e2d::Vector2 from, engine::e2d::Vector2 to);
  void updateWalkAnim(bool animating, double dt);
  void loadLook();
  void renderLayeredBody(engine::gfx::Canvas& canvas) const;
  void paintPlainRage(engine::gfx::Canvas& canvas) const;
  void renderSpriteBody(engine::gfx::Canvas& canvas) const;
  void paintHeldWeapon(engine::gfx::Canvas& canvas, const WornHeldWeapon& weapon, int64_t frame, bool glowShown) const;
  int64_t bodyAnimFrame() const;
  WornGearSpot wornGearSpot() const;
  void syncCombatStandIn();
  bool takesGestures() const { return onLocalFloor && _hasPose; }
  void clearMotion();

  bool _hasPose = false;
  // The hop's landing, given with the hop and run once it ends.
  std::function<void()> _onHopLanded;
  RemotePlayerSim* counterpart(bool ensure) const { return site ? site->counterpart(peerId, ensure) : nullptr; }
  GlowSpawners* glowSpawners() const { return site ? site->glowSpawners() : nullptr; }
};

}  // namespace vorthune
