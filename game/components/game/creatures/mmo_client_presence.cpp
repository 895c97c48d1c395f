/*
 * Keeps what is known of each remote player and turns snapshot rows and simulation events into
 * poses for the hub. Most sources build a partial world pose, whose gaps are filled from the
 * stored view, and pass it through one gate that refuses the local player and floors that
 * contradict a pin. Until the presence layer is wired, accepted poses wait in a list; afterwards
 * they are committed, which rewrites the view and then tells the hub. Moves, pulls, stealth and
 * reputation changes edit the view directly. Pins must be updated before a pose for a new floor is
 * applied, or the gate drops it.
 */
#include "components/game/creatures/mmo_client_presence.h"

#include <cmath>
#include <unordered_map>

#include "components/game/creatures/player_corpse.h"
#include "core/json.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_quest.h"

namespace vorthune {

// ---- loadout ------------------------------------------------------------------------------

std::optional<MmoRemotePlayerLoadout> MmoRemotePlayerLoadout::fromPose(
    const NetPose& pose, const std::optional<MmoRemotePlayerLoadout>& previous) {
  // The two parts travel independently: a pose that omits the weapon part still updates the unique
  // part, and the omitted one keeps its previous values and its known flag.
  const bool weapons = !pose.weaponLoadoutOmitted;
  const bool unique = !pose.uniqueArmorCarriedOmitted;
  MmoRemotePlayerLoadout out = previous.value_or(MmoRemotePlayerLoadout{});
  out.weaponLoadoutKnown = weapons || (previous && previous->weaponLoadoutKnown);
  out.uniqueGearKnown = unique || (previous && previous->uniqueGearKnown);
  if (!out.weaponLoadoutKnown && !out.uniqueGearKnown) return std::nullopt;
  if (weapons) {
    out.weaponItemId = pose.weaponItemId;
    out.secondaryWeaponItemId = pose.secondaryWeaponItemId;
    out.weaponAttackElement = pose.weaponAttackElement;
    out.secondaryWeaponAttackElement = pose.secondaryWeaponAttackElement;
    out.weaponEnhanceLevel = pose.weaponEnhanceLevel;
    out.secondaryWeaponEnhanceLevel = pose.secondaryWeaponEnhanceLevel;
    out.weaponMaterialTier = pose.weaponMaterialTier;
    out.secondaryWeaponMaterialTier = pose.secondaryWeaponMaterialTier;
    out.bodyEnhanceLevel = pose.bodyEnhanceLevel;
    out.chestLayer = pose.chestLayer;
    out.armorLayers = pose.armorLayers;
    out.petItemId = pose.petItemId;
    out.wingsItemId = pose.wingsItemId;
  }
  if (unique) {
    out.uniqueArmorCarried = pose.uniqueArmorCarried;
    out.uniqueEquippedCount = pose.uniqueEquippedCount;
  }
  return out;
}

std::optional<MmoRemotePlayerLoadout> MmoRemotePlayerLoadout::fromSnapshot(
    const boost::json::object& row, const std::optional<MmoRemotePlayerLoadout>& previous) {
  // One of the two weapon ids is enough to mark the part as present, and then the whole part is
  // rewritten: an enhance level missing from such a row becomes 0 instead of keeping its previous
  // value.
  const bool weapons = row.contains("weaponItemId") || row.contains("secondaryWeaponItemId");
  const bool unique = row.contains("uniqueArmorCarried");
  if (!weapons && !unique) return previous;
  MmoRemotePlayerLoadout out = previous.value_or(MmoRemotePlayerLoadout{});
  if (weapons) {
    auto id = [&](const char* k) { return json::asInt(json::field(row, k)); };
    auto text = [&](const char* k) { return json::asString(json::field(row, k)); };
    auto num = [&](const char* k) { return json::getInt(row, k, 0); };
    out.weaponItemId = id("weaponItemId");
    out.secondaryWeaponItemId = id("secondaryWeaponItemId");
    out.petItemId = id("petItemId");
    out.wingsItemId = id("wingsItemId");
    out.weaponAttackElement = text("weaponAttackElement");
    out.secondaryWeaponAttackElement = text("secondaryWeaponAttackElement");
    out.chestLayer = text("chestLayer");
    out.armorLayers = text("armorLayers");
    out.weaponEnhanceLevel = num("weaponEnhanceLevel");
    out.secondaryWeaponEnhanceLevel = num("secondaryWeaponEnhanceLevel");
    out.weaponMaterialTier = num("weaponMaterialTier");
    out.secondaryWeaponMaterialTier = num("secondaryWeaponMaterialTier");
    out.bodyEnhanceLevel = num("bodyEnhanceLevel");
  }
  if (unique) {
    out.uniqueArmorCarried = json::getBool(row, "uniqueArmorCarried", false);
    out.uniqueEquippedCount = json::getInt(row, "uniqueEquippedCount", 0);
  }
  out.weaponLoadoutKnown = weapons || (previous && previous->weaponLoadoutKnown);
  out.uniqueGearKnown = unique || (previous && previous->uniqueGearKnown);
  return out;
}

std::vector<NetPose> latestPendingRemotePoses(const std::vector<NetPose>& poses) {
  std::vector<NetPose> out;
  std::unordered_map<std::string, size_t> at;
  for (const auto& p : poses) {
    if (p.peerId.empty()) continue;
    // The map remembers each actor's slot in the output, so a later pose overwrites the earlier
    // one in place: A1, B1, A2 becomes A2, B1.
    auto [it, fresh] = at.emplace(p.peerId, out.size());
    if (fresh)
      out.push_back(p);
    else
      out[it->second] = p;
  }
  return out;
}

// ---- the sync -----------------------------------------------------------------------------

bool MmoClientPresenceSync::acceptFloorUpdate(const std::string& id, int64_t floor) const {
  // An actor without a pin may appear on any floor. A pinned one is accepted on that floor alone,
  // which keeps late rows from a floor it has left from pulling it back.
  auto it = pinnedFloors.find(id);
  return it == pinnedFloors.end() || it->second == floor;
}

const MmoRemotePlayerView* MmoClientPresenceSync::view(const std::string& actorId) const {
  return views.find(actorId);
}

std::string MmoClientPresenceSync::knownName(const std::string& id) const {
  auto it = namesByActor.find(id);
  std::optional<std::string> current;
  if (it != namesByActor.end())
    current = it->second;
  else if (const auto* v = view(id))
    current = v->name;
  return retainRemotePlayerName(it != namesByActor.end() ? it->second : "", it == namesByActor.end(), current);
}

NetPose MmoClientPresenceSync::poseFromWorld(const WorldPose& w) const {
  const MmoRemotePlayerView* old = view(w.actorId);
  NetPose p;
  p.peerId = w.actorId;
  p.name = w.name;
  p.floorId = w.floorId;
  p.x = w.x;
  p.y = w.y;
  // Each vital falls back from the update to the view and then to 100. The 100 merely gives the
  // pose a number to carry; the omitted flag below keeps it out of the view. With hp 40, no
  // maximum and no earlier view, the pose says 40 of 100 but counts as omitted.
  p.hp = w.hp ? *w.hp : old && old->hp ? *old->hp : 100;
  p.maxHp = w.maxHp ? *w.maxHp : old && old->maxHp ? *old->maxHp : 100;
  p.vitalsOmitted = !(w.hp && w.maxHp) && !(old && old->hp && old->maxHp);
  p.appearance = w.appearance ? *w.appearance : old ? old->appearance : CharacterPieceAppearance{};
  // The look is filled in from the view, yet still marked omitted, so that committing the pose
  // does not store it as newly received.
  p.appearanceOmitted = !w.appearance;
  const std::optional<MmoRemotePlayerLoadout> loadout = w.loadout ? w.loadout : old ? old->loadout : std::nullopt;
  if (loadout) {
    p.weaponItemId = loadout->weaponItemId;
    p.secondaryWeaponItemId = loadout->secondaryWeaponItemId;
    p.weaponAttackElement = loadout->weaponAttackElement;
    p.secondaryWeaponAttackElement = loadout->secondaryWeaponAttackElement;
    p.weaponEnhanceLevel = loadout->weaponEnhanceLevel;
    p.secondaryWeaponEnhanceLevel = loadout->secondaryWeaponEnhanceLevel;
    p.weaponMaterialTier = loadout->weaponMaterialTier;
    p.secondaryWeaponMaterialTier = loadout->secondaryWeaponMaterialTier;
    p.bodyEnhanceLevel = loadout->bodyEnhanceLevel;
    p.chestLayer = loadout->chestLayer;
    p.armorLayers = loadout->armorLayers;
    p.petItemId = loadout->petItemId;
    p.wingsItemId = loadout->wingsItemId;
    p.uniqueArmorCarried = loadout->uniqueArmorCarried;
    p.uniqueEquippedCount = loadout->uniqueEquippedCount;
  }
  // A loadout may hold just one known part. The flags are set per part, so default values of the
  // unknown part are not taken for real gear.
  p.weaponLoadoutOmitted = !loadout || !loadout->weaponLoadoutKnown;
  p.uniqueArmorCarriedOmitted = !loadout || !loadout->uniqueGearKnown;
  // Stealth has no omitted flag that a commit would look at: it copies both values as they are. An
  // absent value must therefore be resolved from the view here, or a plain move would end the
  // player's stealth.
  p.nightDash = w.nightDashAbsent ? (old && old->nightDash) : w.nightDash;
  p.stalk = w.stalkAbsent ? (old && old->stalk) : w.stalk;
  const std::optional<int64_t> level = w.level ? w.level : old ? old->level : std::nullopt;
  p.level = level.value_or(1);
  p.levelOmitted = !level;
  p.reputation = w.reputationAbsent ? (old ? old->reputation : std::nullopt) : w.reputation;
  p.reputationOmitted = w.reputationAbsent;
  return p;
}

NetPose MmoClientPresenceSync::poseFromTile(const std::string& id, int64_t floor, const std::string& name,
                                            int64_t tileX, int64_t tileY,
                                            const std::optional<CharacterPieceAppearance>& appearance,
                                            std::optional<int64_t> hp, std::optional<int64_t> maxHp,
                                            std::optional<int64_t> level) const {
  WorldPose w;
  w.actorId = id;
  w.floorId = floor;
  w.name = name;
  // Tiles are 16 pixels wide, so tile 5 becomes 80. Stealth, reputation and loadout stay marked
  // absent or empty in this world pose and so come from the view.
  w.x = double(tileX) * 16;
  w.y = double(tileY) * 16;
  w.hp = hp;
  w.maxHp = maxHp;
  w.level = level;
  NetPose p = poseFromWorld(w);
  // Without a look in the event, the look stored for the actor takes precedence over the one in
  // the view. The pose is still marked as lacking a look.
  if (!appearance) {
    auto it = appearancesByActor.find(id);
    if (it != appearancesByActor.end()) p.appearance = it->second;
  } else {
    p.appearance = *appearance;
  }
  p.appearanceOmitted = !appearance;
  return p;
}

// Runs through the same filling as any update, so a field that is empty in the given view is taken
// from the stored one. Visibility and the moving flag are not carried over.
NetPose MmoClientPresenceSync::poseOfView(const MmoRemotePlayerView& v) const {
  WorldPose w;
  w.actorId = v.actorId;
  w.appearance = v.appearance;
  w.floorId = v.floorId;
  w.hp = v.hp;
  w.maxHp = v.maxHp;
  w.x = v.x;
  w.y = v.y;
  w.name = v.name;
  w.nightDash = v.nightDash;
  w.nightDashAbsent = false;
  w.stalk = v.stalk;
  w.stalkAbsent = false;
  w.reputation = v.reputation;
  w.reputationAbsent = !v.reputation;
  w.level = v.level;
  w.loadout = v.loadout;
  return poseFromWorld(w);
}

void MmoClientPresenceSync::applyPose(const NetPose& pose, bool authoritySnap) {
  // The gate for poses from rows and events. A refused pose leaves views and pending poses
  // untouched and does not reach the hub.
  if (pose.peerId.empty() || isLocal(pose.peerId) || !acceptFloorUpdate(pose.peerId, pose.floorId)) return;
  if (presenceWired) {
    commitPose(pose, authoritySnap);
    return;
  }
  // One pending pose per actor: wiring replays only the latest anyway.
  bool replaced = false;
  for (auto& p : pendingPoses)
    if (p.peerId == pose.peerId) {
      p = pose;
      replaced = true;
      break;
    }
  if (!replaced) pendingPoses.push_back(pose);
  // Before wiring the hub is told of the movement only; the view is not written until the pose is
  // replayed. The snap flag is not kept with a pending pose.
  _hub.remotePoseMoved(pose);
}

void MmoClientPresenceSync::commitPose(const NetPose& pose, bool authoritySnap) {
  const std::string& id = pose.peerId;
  const MmoRemotePlayerView* oldPtr = view(id);
  const std::optional<MmoRemotePlayerView> old = oldPtr ? std::optional(*oldPtr) : std::nullopt;
  knownActorIds.add(id);
  // Stored before the view is built, because the view takes its look from this map. A pose that
  // omits the look thus keeps the stored one.
  if (!pose.appearanceOmitted) appearancesByActor[id] = pose.appearance;
  auto named = namesByActor.find(id);
  std::optional<std::string> current =
      named != namesByActor.end() ? std::optional(named->second) : old ? std::optional(old->name) : std::nullopt;
  const std::string name = retainRemotePlayerName(pose.name, pose.nameOmitted, current);
  namesByActor[id] = name;
  // Uses the hit points in the pose, even guessed ones. The guess is 100, so a player of unknown
  // health is not hidden as a corpse.
  const bool arenaCorpse = isArenaCorpse(pose.hp, arenaMatchActorIds.count(id) != 0, pose.floorId);
  MmoRemotePlayerView v;
  v.actorId = id;
  v.name = name;
  v.floorId = pose.floorId;
  v.x = pose.x;
  v.y = pose.y;
  v.moving = pose.moving;
  // A guess never becomes what is known of the player.
  if (pose.vitalsOmitted) {
    v.hp = old ? old->hp : std::nullopt;
    v.maxHp = old ? old->maxHp : std::nullopt;
  } else {
    v.hp = pose.hp;
    v.maxHp = pose.maxHp;
  }
  v.stalk = pose.stalk;
  v.nightDash = pose.nightDash;
  // A snapshot of the hero's floor at this moment; when the hero changes floor,
  // refreshLocalFloorVisibility has to bring it up to date.
  v.visible = pose.floorId == _hub.currentFloorId() && !arenaCorpse;
  auto look = appearancesByActor.find(id);
  v.appearance = look != appearancesByActor.end() ? look->second : CharacterPieceAppearance{};
  // An omitted reputation keeps the old one, or none for a new actor. One that is present but
  // empty clears it.
  v.reputation = pose.reputationOmitted && old ? old->reputation : pose.reputation;
  if (pose.reputationOmitted && !old) v.reputation = std::nullopt;
  v.loadout = MmoRemotePlayerLoadout::fromPose(pose, old ? old->loadout : std::nullopt);
  v.level = pose.levelOmitted ? (old ? old->level : std::nullopt) : std::optional(pose.level);
  views.set(id, v);
  // Comes after the view is stored, so a hub that asks for the view during this call sees the new
  // state.
  _hub.poseCommitted(pose, authoritySnap);
}

void MmoClientPresenceSync::wirePresenceLayer() {
  // From here on applyPose commits at once. The pending list is emptied before the replay, so its
  // poses are not replayed by a second call.
  presenceWired = true;
  const std::vector<NetPose> latest = latestPendingRemotePoses(pendingPoses);
  pendingPoses.clear();
  std::set<std::string> replayed;
  for (const auto& pose : latest) {
    replayed.insert(pose.peerId);
    const MmoRemotePlayerView* v = view(pose.peerId);
    if (!v) {
      commitPose(pose, false);
      continue;
    }
    // Moves and pulls write views even before wiring. Where such a view exists, its floor,
    // position and vitals win, and the pending pose adds just its look and name.
    MmoRemotePlayerView merged = *v;
    if (!pose.appearanceOmitted) merged.appearance = pose.appearance;
    if (!pose.nameOmitted) merged.name = pose.name;
    commitPose(poseOfView(merged), true);
  }
  // Announces the views that had no pending pose. Actors handled above are skipped, so none is
  // committed twice.
  for (const auto& id : views.keys()) {
    if (replayed.count(id)) continue;
    if (const auto* v = view(id)) commitPose(poseOfView(*v), true);
  }
}

void MmoClientPresenceSync::applySnapshotPlayers(const std::vector<boost::json::object>& players, bool authoritySnap,
                                                 const std::vector<boost::json::object>* roster) {
  for (const auto& row : players) {
    const std::string id = json::getString(row, "actorId");
    if (id.empty() || isLocal(id)) continue;
    const int64_t floor = json::getInt(row, "floorId", 100);
    // A row refused here changes nothing for the actor, not even its name, but it still counts as
    // present in the roster check below.
    if (!acceptFloorUpdate(id, floor)) continue;
    const std::optional<std::string> rowName = json::asString(json::field(row, "name"));
    auto named = namesByActor.find(id);
    const std::string name = retainRemotePlayerName(
        rowName.value_or(""), !row.contains("name"),
        named != namesByActor.end() ? std::optional(named->second) : std::nullopt);
    namesByActor[id] = name;
    knownActorIds.add(id);
    // Written straight from the row, so a row without these fields resets them to 0 and awake.
    RemoteRebirths::set(id, json::getInt(row, "rebirths", 0));
    RemoteSleepers::setAsleep(id, json::getBool(row, "asleep", false));
    const MmoRemotePlayerView* old = view(id);
    WorldPose w;
    w.actorId = id;
    w.loadout = MmoRemotePlayerLoadout::fromSnapshot(row, old ? old->loadout : std::nullopt);
    w.floorId = floor;
    w.x = json::getDouble(row, "worldX", 0);
    w.y = json::getDouble(row, "worldY", 0);
    w.hp = json::asInt(json::field(row, "hp"));
    w.maxHp = json::asInt(json::field(row, "maxHp"));
    if (const auto* look = json::getObject(row, "appearance")) {
      w.appearance = CharacterPieceAppearance::fromJsonOrDefault(json::field(row, "appearance"), "a player row");
      (void)look;
    } else if (auto it = appearancesByActor.find(id); it != appearancesByActor.end()) {
      w.appearance = it->second;
    }
    w.stalk = json::getBool(row, "stalk", false);
    // Absence is recorded apart from the value: an explicit false ends stealth, while a missing
    // field keeps what the view says.
    w.stalkAbsent = !row.contains("stalk");
    w.nightDash = json::getBool(row, "nightDash", false);
    w.nightDashAbsent = !row.contains("nightDash");
    w.reputationAbsent = !row.contains("reputation");
    if (!w.reputationAbsent)
      w.reputation = playerReputationFromWire(json::getString(row, "reputation"));
    else if (old)
      w.reputation = old->reputation;
    w.level = json::asInt(json::field(row, "level"));
    w.name = name;
    applyPose(poseFromWorld(w), authoritySnap);
  }
  // Removal needs a full roster; without one, a missing row says nothing about whether the player
  // left.
  if (!roster) return;
  std::set<std::string> present;
  // An actor found in either list stays. If both lists are empty, every remote view is removed.
  for (const auto* rows : {roster, &players})
    for (const auto& row : *rows) {
      std::string id = json::getString(row, "actorId");
      if (!id.empty()) present.insert(std::move(id));
    }
  for (const auto& id : views.keys()) {
    if (isLocal(id) || present.count(id)) continue;
    forget(id);
    // A forgotten player may come back on any floor: a kept pin would
    // refuse its rows there.
    pinnedFloors.erase(id);
    _hub.actorRemoved(id);
  }
}

void MmoClientPresenceSync::forget(const std::string& id) {
  namesByActor.erase(id);
  appearancesByActor.erase(id);
  knownActorIds.remove(id);
  views.erase(id);
}

// Changes the view without telling the hub and without recomputing visibility; unknown actors are
// ignored.
void MmoClientPresenceSync::noteVitals(const std::string& id, int64_t hp, int64_t maxHp) {
  const MmoRemotePlayerView* v = view(id);
  if (!v) return;
  MmoRemotePlayerView next = *v;
  // The maximum is raised to at least 1 first, since clamp needs a lower bound no greater than its
  // upper one. Hit points -5 of 0 are stored as 0 of 1.
  next.maxHp = std::max<int64_t>(1, maxHp);
  next.hp = std::clamp<int64_t>(hp, 0, *next.maxHp);
  views.set(id, next);
}

void MmoClientPresenceSync::replaceView(const MmoRemotePlayerView& v, bool announce) {
  // The view must be stored before its pose is built. The pose fills empty fields from the stored
  // view, so in the other order a reputation just cleared would come back from the old one.
  views.set(v.actorId, v);
  if (announce) _hub.poseCommitted(poseOfView(v), false);
}

void MmoClientPresenceSync::applyRemoteStealth(const std::string& id, std::optional<bool> nightDash,
                                               std::optional<bool> stalk) {
  const MmoRemotePlayerView* v = view(id);
  if (!v) return;
  const bool s = stalk.value_or(v->stalk), n = nightDash.value_or(v->nightDash);
  // Repeated casts that change nothing are not announced. A flag passed as none counts as
  // unchanged.
  if (s == v->stalk && n == v->nightDash) return;
  MmoRemotePlayerView next = *v;
  next.stalk = s;
  next.nightDash = n;
  replaceView(next, true);
}

// Writes the view directly, without the floor pin check and whether or not the presence layer is
// wired. No pose is announced; the callers hand the event itself to the hub.
void MmoClientPresenceSync::applyMoveLike(const std::string& id, int64_t floorId, double x, double y) {
  namesByActor[id] = knownName(id);
  knownActorIds.add(id);
  const MmoRemotePlayerView* old = view(id);
  MmoRemotePlayerView v = old ? *old : MmoRemotePlayerView{};
  if (!old) {
    v.actorId = id;
    v.appearance = CharacterPieceAppearance{};
  }
  v.name = namesByActor[id];
  v.floorId = floorId;
  v.x = x;
  v.y = y;
  // Goes by the floor alone; the arena corpse rule is applied by commits and by the visibility
  // refresh.
  v.visible = floorId == _hub.currentFloorId();
  v.hasPose = true;
  v.moving = true;
  views.set(id, v);
}

void MmoClientPresenceSync::applyActorPulled(const ActorPulledEvent& e) {
  // A pull puts the view on the destination tile, whereas a started move puts it on the tile being
  // left.
  applyMoveLike(e.actorId, e.floorId, double(e.toX) * 16, double(e.toY) * 16);
  _hub.actorPulled(e);
}

void MmoClientPresenceSync::applyMoveStarted(const MoveStartedEvent& e) {
  applyMoveLike(e.actorId, e.floorId, double(e.fromX) * 16, double(e.fromY) * 16);
  _hub.moveStarted(e);
}

void MmoClientPresenceSync::applySimEvents(const std::vector<SimEventPtr>& events) {
  // Events are applied in batch order, so a pin set by one already governs the joins and poses
  // that follow it.
  for (const auto& ev : events) {
    if (!ev) continue;
    if (const auto* e = eventAs<ArenaMatchStartedEvent>(*ev)) {
      for (const std::string* id : {&e->actorId, &e->botActorId}) {
        if (id->empty()) continue;
        // Both fighters are pinned to the arena's floor, so rows that still show them elsewhere
        // are refused. The match mark lets a fighter at 0 hit points be hidden on whatever floor
        // the match uses.
        pinnedFloors[*id] = e->floorId;
        arenaMatchActorIds.insert(*id);
      }
    } else if (const auto* e = eventAs<ActorLeftEvent>(*ev)) {
      if (e->actorId.empty()) continue;
      // The pin and the match mark go as well, since forget leaves both in place and the player
      // may return on another floor.
      pinnedFloors.erase(e->actorId);
      arenaMatchActorIds.erase(e->actorId);
      forget(e->actorId);
      _hub.actorRemoved(e->actorId);
    } else if (const auto* e = eventAs<ActorJoinedEvent>(*ev)) {
      // Checked before the name and look are stored, so a join for a floor that contradicts the
      // pin leaves no trace.
      if (e->actorId.empty() || isLocal(e->actorId) || !acceptFloorUpdate(e->actorId, e->floorId)) continue;
      namesByActor[e->actorId] = e->name;
      knownActorIds.add(e->actorId);
      if (e->appearance) appearancesByActor[e->actorId] = *e->appearance;
      applyPose(
          poseFromTile(e->actorId, e->floorId, e->name, e->toX, e->toY, e->appearance, e->hp, e->maxHp, e->level));
    } else if (const auto* e = eventAs<ReputationChangedEvent>(*ev)) {
      if (e->actorId.empty() || isLocal(e->actorId)) continue;
      const MmoRemotePlayerView* v = view(e->actorId);
      if (!v) continue;
      MmoRemotePlayerView next = *v;
      next.reputation = playerReputationFromWire(e->reputation);
      replaceView(next, true);
    } else if (const auto* e = eventAs<ActorPulledEvent>(*ev)) {
      if (e->actorId.empty() || isLocal(e->actorId)) continue;
      applyActorPulled(*e);
    } else if (const auto* e = eventAs<MoveStartedEvent>(*ev)) {
      if (e->actorId.empty() || isLocal(e->actorId)) continue;
      applyMoveStarted(*e);
    } else if (const auto* e = eventAs<TravelEvent>(*ev)) {
      if (e->actorId.empty() || isLocal(e->actorId)) continue;
      // The pin moves first, or the old one would refuse the pose below. A player pinned to floor
      // 103 who travels to 100 is accepted there, and a late row for 103 is then dropped.
      pinnedFloors[e->actorId] = e->floorId;
      if (e->floorId != kArenaFloorId) arenaMatchActorIds.erase(e->actorId);
      applyPose(poseFromTile(e->actorId, e->floorId, knownName(e->actorId), e->toX, e->toY, std::nullopt, e->hp,
                             e->maxHp));
      _hub.travelled(*e);
    } else if (const auto* e = eventAs<SpellCastEvent>(*ev)) {
      if (e->actorId.empty() || isLocal(e->actorId) || !e->accepted) continue;
      // Each buff touches its own flag; the other is passed as none and keeps its value.
      if (e->buffKind == "stalk")
        applyRemoteStealth(e->actorId, std::nullopt, e->buffActive);
      else if (e->buffKind == "night_dash")
        applyRemoteStealth(e->actorId, e->buffActive, std::nullopt);
    } else if (const auto* e = eventAs<ActorRevivedEvent>(*ev)) {
      if (e->actorId.empty() || isLocal(e->actorId)) continue;
      pinnedFloors[e->actorId] = e->floorId;
      // Cleared before the pose is applied, so the revived player is no longer judged as a fighter
      // in a match.
      arenaMatchActorIds.erase(e->actorId);
      knownActorIds.add(e->actorId);
      applyPose(poseFromTile(e->actorId, e->floorId, knownName(e->actorId), e->tileX, e->tileY, std::nullopt, e->hp,
                             e->maxHp));
      // A revival may put the player on another floor, so it reaches the hub as a travel with no
      // spell cooldown.
      TravelEvent t;
      t.actorId = e->actorId;
      t.floorId = e->floorId;
      t.toX = e->tileX;
      t.toY = e->tileY;
      t.spellCooldownSeconds = 0;
      t.hp = e->hp;
      t.maxHp = e->maxHp;
      _hub.travelled(t);
    }
  }
}

void MmoClientPresenceSync::refreshLocalFloorVisibility() {
  const int64_t floor = _hub.currentFloorId();
  for (const auto& id : views.keys()) {
    const MmoRemotePlayerView* v = view(id);
    if (!v) continue;
    // Unknown hit points count as 1, so a player whose health was never received is not taken for
    // a corpse.
    const bool corpse = isArenaCorpse(v->hp.value_or(1), arenaMatchActorIds.count(id) != 0, v->floorId);
    const bool visible = v->floorId == floor && !corpse;
    if (visible == v->visible) continue;
    MmoRemotePlayerView next = *v;
    next.visible = visible;
    replaceView(next, true);
  }
}

void MmoClientPresenceSync::hideActorsOutsideFloors(const std::set<int64_t>& floorIds) {
  for (const auto& id : views.keys()) {
    const MmoRemotePlayerView* v = view(id);
    // Views on the listed floors are left as they are. An empty set hides every view, and the next
    // commit for an actor decides its visibility anew.
    if (!v || floorIds.count(v->floorId)) continue;
    MmoRemotePlayerView next = *v;
    next.visible = false;
    replaceView(next, true);
  }
}

// The wired flag stays as it is, so after a clear in a wired session new poses are still committed
// at once. The hub is not told; its figures are left to the caller.
void MmoClientPresenceSync::clear() {
  namesByActor.clear();
  appearancesByActor.clear();
  knownActorIds.clear();
  views.clear();
  pinnedFloors.clear();
  pendingPoses.clear();
  arenaMatchActorIds.clear();
}

}  // namespace vorthune
