/*
 * Checks how sim events become sound cues with a key, a place, a gain and sometimes a pitch. The
 * mapper remembers fights, tracked actors, equipment and upgrade streaks, so the order of events
 * within a test matters and unrelated cases get a new rig. A table of heard kinds, together with a
 * sweep over the protocol's event list, makes a kind that sounds without a row fail. The later
 * tests follow that memory step by step, then check level rises and the key tables. Nothing is
 * played here.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/sfx_event_mapper.h"
#include "audio/sfx_sounds.h"
#include "imports/item_balance.h"
#include "imports/item_services.h"
#include "sim/protocol/events.h"

using namespace vorthune;

namespace {

// A client world of a few monsters and one remote player on floor 100.
struct FakeSfxView : ClientSfxWorldView {
  std::string local = "local";
  std::map<int64_t, std::string> names;
  std::map<int64_t, SfxPos> monsters;
  std::map<std::string, SfxPos> players;
  std::map<std::pair<int64_t, int64_t>, std::pair<int64_t, int64_t>> tiles;  // on floor 100
  bool female = false;
  SfxPos me{100, 10, 10};

  // Tiles exist where a test has put them, on floor 100; elsewhere nullopt makes the mapper use
  // the floor's own step.
  std::optional<std::pair<int64_t, int64_t>> tileGidsAt(int64_t floorId, int64_t x, int64_t y) const override {
    auto it = tiles.find({x, y});
    if (floorId != 100 || it == tiles.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> entityName(int64_t id) const override {
    auto it = names.find(id);
    return it == names.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // An id without an entry is a monster the client does not see, and its events have no place to
  // sound from.
  std::optional<SfxPos> entityPos(int64_t id) const override {
    auto it = monsters.find(id);
    return it == monsters.end() ? std::nullopt : std::optional<SfxPos>(it->second);
  }
  std::optional<bool> isFemale(const std::string& id) const override {
    // Known for the local player alone.
    return id == local ? std::optional<bool>(female) : std::nullopt;
  }
  std::string localActorId() const override { return local; }
  // A remote player missing from `players` can still be heard if the mapper has tracked the actor
  // from an event.
  std::optional<SfxPos> actorPos(const std::string& id) const override {
    if (id == local) return me;
    auto it = players.find(id);
    return it == players.end() ? std::nullopt : std::optional<SfxPos>(it->second);
  }
  std::optional<SfxPos> listener() const override { return me; }
};

const SfxPos kRatAt{100, 12, 10};
const SfxPos kBobAt{100, 8, 9};

// `view` has to stay before `mapper`, which is built on it. The mapper reads the view live, so a
// test may change `rig.view` between events.
struct MapperRig {
  FakeSfxView view;
  SfxEventMapper mapper{view};
  MapperRig() {
    // 7 belongs to the rodent family and 8 to the insects, so the two together have no common
    // family cry.
    view.names = {{7, "Rat King"}, {8, "Scarab"}};
    view.monsters = {{7, kRatAt}, {8, {100, 14, 10}}};
    view.players = {{"bob", kBobAt}};
  }
  template <class T>
  std::vector<SfxCue> cues(T e) {
    // Feeding an event also moves the mapper's memory on, so the same event sent twice may give
    // different cues.
    return mapper.cuesFor(e);
  }
  template <class T>
  std::vector<std::string> keys(T e) {
    std::vector<std::string> out;
    for (const SfxCue& c : mapper.cuesFor(e)) out.push_back(c.key);
    return out;
  }
};

// Builds an expected cue for ==. The defaults are those of a plain sound: no place, gain 1, not
// exact.
SfxCue cue(std::string key, std::optional<SfxPos> at = std::nullopt, double volume = 1, bool exact = false) {
  SfxCue c;
  c.key = std::move(key);
  c.at = at;
  c.volume = volume;
  c.exact = exact;
  return c;
}

template <class T>
SimEventPtr ptr(T e) {
  return makeEvent(std::move(e));
}

// One row per heard event kind: the event (the local player's unless the
// row says otherwise) and the cues it must give.
struct HeardRow {
  SimEventKind kind;
  SimEventPtr event;
  std::vector<SfxCue> cues;
};

// The rows as they are written: `local` makes the event the local
// player's, `other` leaves its actor as set.
struct HeardRows {
  std::vector<HeardRow> rows;
  template <class E>
  void local(E e, std::vector<SfxCue> cues) {
    e.actorId = "local";
    // The kind comes from the event type itself, so a row cannot be filed under the wrong kind.
    rows.push_back({E::kKind, ptr(e), std::move(cues)});
  }
  template <class E>
  void other(E e, std::vector<SfxCue> cues) {
    rows.push_back({E::kKind, ptr(e), std::move(cues)});
  }
};

// Arena, social, step, travel, door, altar and stone sounds.
void socialAndWorldRows(HeardRows& r) {
  r.local(ArenaDefeatEvent{}, {cue("arena/defeat")});
  r.local(ArenaVictoryEvent{}, {cue("arena/victory")});
  r.local(ArenaMatchStartedEvent{}, {cue("arena/start")});
  {
    ActivitySummonOfferedEvent e;
    // Invitations are judged by the receiver. The actor is left as it is, so the row would fail if
    // the sender were checked instead.
    e.toActorId = "local";
    r.other(e, {cue("social/party_invite")});
  }
  {
    PartyInviteReceivedEvent e;
    e.toActorId = "local";
    r.other(e, {cue("social/party_invite")});
  }
  {
    ChatEvent e;
    e.actorId = "bob";
    e.toActorId = "local";
    r.other(e, {cue("social/chat_whisper")});
  }
  {
    ActorJoinedEvent e;
    e.actorId = "eve";
    // "eve" is not in the view, so the place must come from the event.
    e.floorId = 100, e.toX = 3, e.toY = 4;
    r.other(e, {cue("social/player_joined", SfxPos{100, 3, 4}, 0.7)});
  }
  {
    TradeInviteReceivedEvent e;
    e.toActorId = "local";
    r.other(e, {cue("social/trade_request")});
  }
  r.local(TradeCompletedEvent{}, {cue("social/trade_complete")});
  {
    MoveStartedEvent e;
    // Bob stands at 8,9 in the view, but the step sounds on the tile he moves to.
    e.actorId = "bob";
    e.floorId = 100, e.toX = 5, e.toY = 5;  // decor 6921 on that tile: wood
    r.other(e, {cue("step/wood", SfxPos{100, 5, 5}, 0.45)});
  }
  {
    TravelEvent e;
    e.floorId = -1;  // from the shown floor 100, one down
    // A cooldown above zero marks the travel as a stair; without it the event is silent.
    e.spellCooldownSeconds = 2;
    r.local(e, {cue("world/stairs_down")});
  }
  {
    DoorToggledEvent e;
    // The gid tells the new state of the door, here a closed one. There is no actor, so the sound
    // is heard from the tile whoever used it.
    e.floorId = 100, e.tileX = 1, e.tileY = 2, e.gid = 6101;
    r.other(e, {cue("world/door_close", SfxPos{100, 1, 2})});
  }
  {
    OfferAltairResultEvent e;
    e.success = true;
    r.local(e, {cue("world/altar_offer")});
  }
  r.local(ShipVoyageEvent{}, {cue("world/teleport_stone_warp")});
  r.local(TeleportStoneWarpEvent{}, {cue("world/teleport_stone_warp")});
  r.local(TeleportStoneDiscoveredEvent{}, {cue("world/teleport_stone_discover")});
}

// Forge, gear, shop, stash and loot sounds.
void forgeShopAndLootRows(HeardRows& r) {
  {
    ForgeSkinsEvent e;
    e.unlocked = 3;
    r.local(e, {cue("forge/recipe_learned")});
  }
  {
    ForgeCodexEvent e;
    e.learnedRecipeId = 5;
    r.local(e, {cue("forge/recipe_learned")});
  }
  // Results that leave `success` at its default are failures, here and in the rite and shard rows
  // below.
  r.local(ItemEnhancedEvent{}, {cue("forge/enhance_fail")});
  {
    ItemSalvagedEvent e;
    e.success = true;
    r.local(e, {cue("forge/salvage")});
  }
  r.local(HolyForgeRiteEvent{}, {cue("forge/enhance_fail")});
  r.local(ItemShardAppliedEvent{}, {cue("ui/error")});
  r.local(EquipmentChangedEvent{}, {});  // the first one after attaching is silent
  r.local(BackpackUpgradedEvent{}, {cue("shop/buy")});
  r.local(ShopPurchaseEvent{}, {cue("shop/buy")});
  r.local(ShopPurchaseRejectedEvent{}, {cue("ui/error")});
  r.local(ShopSellEvent{}, {cue("shop/sell")});
  r.local(StashErrorEvent{}, {cue("ui/error")});
  {
    LootGrantedEvent e;
    e.gold = 4;
    r.local(e, {cue("loot/coins")});
  }
  {
    GroundLootSpawnedEvent e;
    // Tier 2 turns the plain loot/drop into the rare drop.
    e.floorId = 100, e.tileX = 6, e.tileY = 7, e.materialTier = 2;
    r.other(e, {cue("loot/drop_rare", SfxPos{100, 6, 7})});
  }
}

// Quest, experience, instance, spell, heal and combat sounds.
void questAndCombatRows(HeardRows& r) {
  r.local(QuestAcceptedEvent{}, {cue("quest/accept")});
  {
    QuestProgressEvent e;
    // Progress that has reached its count sounds as ready to hand in.
    e.kills = 3, e.count = 3;
    r.local(e, {cue("quest/ready")});
  }
  r.local(QuestRewardEvent{}, {cue("quest/complete")});
  r.local(QuestUnlockedEvent{}, {cue("quest/unlock")});
  r.local(ActivityUnlockedEvent{}, {cue("quest/unlock")});
  {
    ExperienceGrantedEvent e;
    e.gainedExperience = 10;
    r.local(e, {cue("player/xp_tick")});
  }
  {
    InstanceCompletedEvent e;
    // The event lists the whole group, and it is heard because the local player is in it.
    e.actorIds = {"bob", "local"};
    r.other(e, {cue("instance/complete")});
  }
  r.other(InstanceBossKilledEvent{}, {cue("instance/boss_killed")});
  {
    SpellCastEvent e;
    // A remote cast sounds at the caster's place in the view.
    e.actorId = "bob", e.spellId = 9003, e.accepted = true;
    r.other(e, {cue("spell/fire_cast", kBobAt)});
  }
  {
    ActorHealedEvent e;
    e.itemClassId = 2001;
    r.local(e, {cue("item/potion_drink")});
  }
  {
    ActorRevivedEvent e;
    e.actorId = "eve", e.floorId = 100, e.tileX = 2, e.tileY = 3;  // tracked first
    r.other(e, {cue("player/revive", SfxPos{100, 2, 3})});
  }
  {
    MonsterRangedCastEvent e;
    e.entityId = 7, e.isArrow = true;
    r.other(e, {cue("combat/bow_shot", kRatAt)});
  }
  {
    ActorDamagedEvent e;
    // 10 of 100 hp gives the hit a gain of 0.675. The attacker is known, so its first cry in this
    // fight follows from its own place, as an exact key.
    e.damageDealt = 10, e.hp = 90, e.maxHp = 100, e.sourceEntityId = 7;
    r.local(e, {cue("combat/hit_player_soft", std::nullopt, 0.675), cue("monster/rodent_aggro", kRatAt, 0.8, true)});
  }
  {
    EntityDamagedEvent e;
    e.entityId = 7, e.damageDealt = 5;
    r.other(e, {cue("combat/hit_slime", kRatAt), cue("monster/rodent_hurt", kRatAt, 0.7)});
  }
  {
    EntityKilledEvent e;
    e.entityId = 7;
    r.other(e, {cue("monster/rodent_death", kRatAt)});
  }
  {
    CombatStatusEvent e;
    // One targeter, so its family cry opens the hunt. The cue has no place and is heard at the
    // same level wherever the monster stands.
    e.monstersTargeting = true, e.targeterEntityIds = {8};
    r.local(e, {cue("monster/insect_squeak", std::nullopt, 0.8)});
  }
}

std::vector<HeardRow> heardRows() {
  HeardRows r;
  socialAndWorldRows(r);
  forgeShopAndLootRows(r);
  questAndCombatRows(r);
  return r.rows;
}

// Sets the actor id fields an event has to the local player's, so that a
// kind without a row is shown silent even for the player's own events.
template <class T>
SimEventPtr localDefault() {
  T e;
  // The requires tests drop the assignment for events that lack the field, so one template serves
  // every kind. `toActorId` is a string in an optional for some events, and the assignment works
  // for both forms.
  if constexpr (requires { e.actorId = std::string(); }) e.actorId = "local";
  if constexpr (requires { e.toActorId = std::string(); }) e.toActorId = std::string("local");
  return ptr(e);
}

std::vector<SimEventPtr> everyKindAsLocal() {
  // The macro expands the protocol's own event list, so a new kind joins the sweep without an edit
  // here.
  return {
#define VORTHUNE_SFX_DEFAULT(Class, kind, wire, audience) localDefault<Class>(),
      VORTHUNE_SIM_EVENTS(VORTHUNE_SFX_DEFAULT)
#undef VORTHUNE_SFX_DEFAULT
  };
}

std::string kindName(SimEventKind k) { return std::string(simEventWireType(k)); }

}  // namespace

TEST(SfxEventMapper, EveryHeardKindSoundsItsRowAndEveryOtherKindIsSilent) {
  std::set<SimEventKind> heard;
  for (const HeardRow& row : heardRows()) {
    // A new rig per row keeps one row's fight, tracked actor or first equipment out of the next.
    MapperRig rig;
    // Ground 3390 alone would be forest; the decor 6921 on it makes the step sound as wood.
    rig.view.tiles = {{{5, 5}, {3390, 6921}}};
    heard.insert(row.kind);
    EXPECT_EQ(rig.mapper.cuesFor(*row.event), row.cues) << kindName(row.kind);
  }
  // This row expects no cue but still counts as heard, so the sweep below leaves it out.
  EXPECT_TRUE(heard.count(SimEventKind::equipmentChanged));
  for (const SimEventPtr& e : everyKindAsLocal()) {
    if (heard.count(e->kind())) continue;
    MapperRig rig;
    EXPECT_TRUE(rig.mapper.cuesFor(*e).empty()) << kindName(e->kind()) << " has no row but sounds";
  }
}

TEST(SfxEventMapper, OnlyTheLocalPlayersOwnEventsSoundWithoutPosition) {
  MapperRig rig;
  // The same event sounds in the row table when the local player is its actor.
  ArenaVictoryEvent won;
  won.actorId = "bob";
  EXPECT_TRUE(rig.cues(won).empty());
  MoveStartedEvent mine;
  mine.actorId = "local";
  EXPECT_TRUE(rig.cues(mine).empty()) << "the hero's own steps come from its walk";

  ChatEvent chat;
  chat.actorId = "local";
  chat.toActorId = "bob";
  // One's own whisper going out is silent; whispers are heard by the one they are sent to.
  EXPECT_TRUE(rig.cues(chat).empty());
  chat.actorId = "bob";
  chat.toActorId.reset();
  EXPECT_TRUE(rig.cues(chat).empty()) << "a public chat is silent";
}

TEST(SfxEventMapper, ARemoteActorSoundsAtItsLastTrackedPlaceUntilItLeaves) {
  MapperRig rig;
  MoveStartedEvent move;
  // Eve is missing from the view, so this move is the sole source of her place for the cast that
  // follows.
  move.actorId = "eve", move.floorId = 100, move.toX = 20, move.toY = 21;
  EXPECT_EQ(rig.keys(move), std::vector<std::string>{"step/grass"}) << "no tile shown there: the floor's step";
  SpellCastEvent cast;
  cast.actorId = "eve", cast.spellId = 9005, cast.accepted = true;
  EXPECT_EQ(rig.cues(cast), std::vector<SfxCue>{cue("spell/haste", SfxPos{100, 20, 21})});
  ActorLeftEvent left;
  left.actorId = "eve";
  rig.cues(left);
  // The same cast sounded before she left. With her tracked place gone, it has nowhere to sound
  // from.
  EXPECT_TRUE(rig.cues(cast).empty());
}

TEST(SfxEventMapper, HitsOnPlayersFollowShieldElementSpellAndDeath) {
  MapperRig rig;
  ActorDamagedEvent block;
  block.actorId = "local";
  EXPECT_EQ(rig.cues(block), std::vector<SfxCue>{cue("combat/block")}) << "no damage blocks at gain 1";

  ActorDamagedEvent lethal;
  lethal.actorId = "local", lethal.damageDealt = 80, lethal.hp = 0, lethal.maxHp = 100;
  // Zero hp adds the death cue after the hit; it does not replace it.
  EXPECT_EQ(rig.keys(lethal), (std::vector<std::string>{"combat/hit_player_soft", "player/death"}));

  ActorDamagedEvent shield = lethal;
  // With the shield up and mana paid, the absorb sound takes the place of the hit. The status cue
  // comes on top, and hp 5 keeps death out.
  shield.magicShieldActive = true, shield.manaPaid = 12, shield.statusKind = "stun", shield.hp = 5;
  EXPECT_EQ(rig.keys(shield), (std::vector<std::string>{"spell/magic_shield_absorb", "status/stun"}));

  ActorDamagedEvent growth;
  // A spell that has a row decides its impact even if that is none; the element is used just for
  // spells without a row.
  growth.actorId = "local", growth.hp = 50, growth.damageDealt = 4, growth.spellId = 9036, growth.element = "earth";
  EXPECT_TRUE(rig.cues(growth).empty()) << "Wild Growth's row has no impact";
  growth.spellId = 123456;
  EXPECT_EQ(rig.keys(growth), std::vector<std::string>{"spell/earth_impact"}) << "no row: by element";

  ActorDamagedEvent tick;
  tick.actorId = "local", tick.hp = 50, tick.damageDealt = 3, tick.statusKind = "damage_over_time", tick.element = "death";
  EXPECT_EQ(rig.keys(tick), std::vector<std::string>{"status/poison_tick"}) << "a status tick has no hit sound";

  ActorDamagedEvent onBob = lethal;
  // For a remote player the hit sounds at his place, and 80 of 100 is already at full gain.
  onBob.actorId = "bob", onBob.hp = 50;
  EXPECT_EQ(rig.cues(onBob), (std::vector<SfxCue>{cue("combat/hit_player_soft", kBobAt, 1.0)}));
}

TEST(SfxEventMapper, AMonstersAggroCrySoundsOncePerFight) {
  MapperRig rig;
  ActorDamagedEvent hit;
  hit.actorId = "local", hit.damageDealt = 40, hit.hp = 60, hit.maxHp = 100, hit.sourceEntityId = 7;
  // Sends the hit once per call and counts the cries in its cues, so three calls stand for three
  // hits in one fight.
  auto aggros = [&] {
    int n = 0;
    for (const SfxCue& c : rig.cues(hit)) n += c.key == "monster/rodent_aggro";
    return n;
  };
  EXPECT_EQ(aggros() + aggros() + aggros(), 1);
  // By default no monster targets the player, which ends the fight and empties the set of monsters
  // that have cried.
  CombatStatusEvent calm;
  calm.actorId = "local";
  rig.cues(calm);
  EXPECT_EQ(aggros(), 1) << "a new fight cries again";
  // The fight itself goes on; the kill takes out just this one id.
  EntityKilledEvent killed;
  killed.entityId = 7;
  rig.cues(killed);
  EXPECT_EQ(aggros(), 1) << "a dead monster leaves the set";

  hit.sourceEntityId = 99;  // unknown: no cry, but counted
  EXPECT_EQ(aggros(), 0);
  // The monster has a place now, but the hit before already entered it in the set, so it stays
  // silent for this fight.
  rig.view.monsters[99] = {100, 1, 1};
  EXPECT_EQ(aggros(), 0);
}

TEST(SfxEventMapper, TheHuntStartsOncePerFight) {
  MapperRig rig;
  CombatStatusEvent on;
  on.actorId = "local", on.monstersTargeting = true, on.targeterEntityIds = {7, 8};
  // Rat and scarab differ in family, hence the generic cry.
  EXPECT_EQ(rig.keys(on), std::vector<std::string>{"monster/generic_aggro"});
  EXPECT_TRUE(rig.cues(on).empty());
  // Without this calm status the last call would be silent like the second one.
  CombatStatusEvent off;
  off.actorId = "local";
  rig.cues(off);
  EXPECT_EQ(rig.keys(on).size(), 1u);
}

TEST(SfxEventMapper, HitsOnMonstersByElementShotAndStatus) {
  struct Case {
    const char* what;
    std::function<void(EntityDamagedEvent&)> set;
    std::vector<std::string> keys;
  };
  // The expected order is impact, hurt cry, status. A hit without damage is a block and draws no
  // cry. A status tick drops the impact: fire over time gives the cry and then the burn. Blood has
  // no wand impact of its own, so under a status it uses the general bolt hit. Duplicates are
  // kept, as the slowing spell shows by sounding the same key as impact and as status.
  const std::vector<Case> cases = {
      {"no damage", [](auto&) {}, {"combat/block"}},
      {"arrow", [](auto& e) { e.damageDealt = 2, e.shotKind = "ranged"; }, {"combat/arrow_hit_flesh", "monster/rodent_hurt"}},
      {"blood without status", [](auto& e) { e.damageDealt = 2, e.element = "blood"; },
       {"status/bleed_tick", "monster/rodent_hurt"}},
      {"wand ice", [](auto& e) { e.damageDealt = 2, e.element = "ice"; }, {"spell/ice_impact", "monster/rodent_hurt"}},
      {"wand blood under a status", [](auto& e) { e.damageDealt = 2, e.element = "blood", e.statusKind = "bleeding"; },
       {"combat/wand_bolt_hit", "monster/rodent_hurt", "status/bleed_tick"}},
      {"fire tick", [](auto& e) { e.damageDealt = 2, e.element = "fire", e.statusKind = "damage_over_time"; },
       {"monster/rodent_hurt", "status/burn_tick"}},
      {"slowing spell", [](auto& e) { e.damageDealt = 2, e.spellId = 9061, e.slowSeconds = 2; },
       {"status/freeze_slow", "monster/rodent_hurt", "status/freeze_slow"}},
  };
  for (const Case& c : cases) {
    MapperRig rig;
    EntityDamagedEvent e;
    e.entityId = 7;
    c.set(e);
    EXPECT_EQ(rig.keys(e), c.keys) << c.what;
  }
  MapperRig rig;
  EntityDamagedEvent unseen;
  // Monster 42 has no place in the view, so even real damage stays silent.
  unseen.entityId = 42, unseen.damageDealt = 9;
  EXPECT_TRUE(rig.cues(unseen).empty());
}

TEST(SfxEventMapper, EquipmentSoundsAfterTheFirstChangeWeaponFirst) {
  // Adds four test items to the global balance table, which the mapper needs to tell weapons from
  // armour. They are erased at the end so that other tests do not find them.
  ItemBalanceData::ingestDecoded(boost::json::parse(
      R"({"items":[{"id":880001,"name":"sw","kind":"weapon"},{"id":880002,"name":"h1","kind":"helmet"},)"
      R"({"id":880003,"name":"h2","kind":"helmet"},{"id":880004,"name":"sw2","kind":"weapon"}]})"));
  auto equip = [](std::map<int64_t, int64_t> slots) {
    EquipmentChangedEvent e;
    e.actorId = "local";
    for (auto [slot, id] : slots) e.equipment[slot].itemClassId = id;
    return e;
  };
  MapperRig rig;
  // The first set is just remembered. Otherwise entering the world would sound as if the gear had
  // been put on there.
  EXPECT_TRUE(rig.cues(equip({{0, 880002}, {5, 880001}})).empty());
  EXPECT_EQ(rig.keys(equip({{0, 880003}, {5, 880001}})), std::vector<std::string>{"item/equip_armor"});
  // Both slots change here, yet one cue comes out, and the weapon wins.
  EXPECT_EQ(rig.keys(equip({{0, 880002}, {5, 880004}})), std::vector<std::string>{"item/equip_weapon"});
  // The slot that was emptied held the weapon, but with no new weapon put in, the armour sound is
  // used.
  EXPECT_EQ(rig.keys(equip({{0, 880002}})), std::vector<std::string>{"item/equip_armor"}) << "an emptied slot";
  EXPECT_TRUE(rig.cues(equip({{0, 880002}})).empty());
  EXPECT_EQ(rig.keys(equip({{0, 880002}, {5, 880001}})), std::vector<std::string>{"item/equip_weapon"});
  for (int64_t id : {880001, 880002, 880003, 880004}) ItemBalanceData::byId().erase(id);
}

TEST(SfxEventMapper, UpgradesRiseThroughTheScaleAndRestartOnAnotherItem) {
  MapperRig rig;
  ItemEnhancedEvent up;
  up.actorId = "local", up.success = true, up.itemInstanceId = "a";
  std::vector<SfxCue> got;
  // Nine successes in a row on item "a"; index 0 is the first.
  for (int i = 0; i < 9; ++i) got.push_back(rig.cues(up).at(0));
  EXPECT_DOUBLE_EQ(*got[0].pitch, 1.0);
  // Pitch climbs a scale: the second success lies two semitones up, 2^(2/12), and the fifth seven,
  // 2^(7/12). The eighth reaches the octave at 2.0. Gain grows by 0.06 a step, to 1.42 at the
  // eighth. The ninth stays at both limits.
  EXPECT_NEAR(*got[1].pitch, 1.1225, 1e-4);
  EXPECT_NEAR(got[1].volume, 1.06, 1e-9);
  EXPECT_NEAR(*got[4].pitch, 1.4983, 1e-4);
  for (int i : {7, 8}) {
    EXPECT_DOUBLE_EQ(*got[i].pitch, 2.0);
    EXPECT_NEAR(got[i].volume, 1.42, 1e-9);
  }
  ItemEnhancedEvent other = up;
  other.itemInstanceId = "b";
  // Another item starts the scale again, and its next success climbs from there.
  EXPECT_DOUBLE_EQ(*rig.cues(other).at(0).pitch, 1.0);
  EXPECT_NEAR(*rig.cues(other).at(0).pitch, 1.1225, 1e-4);
  ItemEnhancedEvent failed = other;
  // A failure ends the streak, so the success after it is back at pitch 1.0.
  failed.success = false;
  EXPECT_EQ(rig.keys(failed), std::vector<std::string>{"forge/enhance_fail"});
  EXPECT_DOUBLE_EQ(*rig.cues(other).at(0).pitch, 1.0);

  ItemEnhancedEvent bySlot;
  // Without an instance id the item is named by where it lies plus its class. The equipment slot
  // is used before the inventory index, so the latter shows once the slot is gone.
  bySlot.itemClassId = 3100, bySlot.targetSlotIndex = 5, bySlot.targetInventoryIndex = 2;
  EXPECT_EQ(SfxEventMapper::upgradeItemKey(bySlot), "slot:5:3100");
  bySlot.targetSlotIndex.reset();
  EXPECT_EQ(SfxEventMapper::upgradeItemKey(bySlot), "inv:2:3100");
  bySlot.itemInstanceId = "";
  EXPECT_EQ(SfxEventMapper::upgradeItemKey(bySlot), "inv:2:3100") << "an empty instance id names nothing";
}

TEST(SfxEventMapper, StairsGainAndCastRules) {
  // Going down needs two recognised floors of the same land: 202 to 101 has the smaller number but
  // changes lands. Whatever cannot be judged, such as an unknown start, sounds as going up.
  EXPECT_EQ(SfxEventMapper::stairsSound(102, 101), "world/stairs_down");
  EXPECT_EQ(SfxEventMapper::stairsSound(100, -1), "world/stairs_down");
  EXPECT_EQ(SfxEventMapper::stairsSound(101, 102), "world/stairs_up");
  EXPECT_EQ(SfxEventMapper::stairsSound(std::nullopt, 101), "world/stairs_up");
  EXPECT_EQ(SfxEventMapper::stairsSound(50, 101), "world/stairs_up") << "from an unrecognised floor";
  EXPECT_EQ(SfxEventMapper::stairsSound(202, 101), "world/stairs_up") << "between lands";

  // The gain depends on the share of the maximum lost: none gives 0.35, a tenth 0.675, and from 40
  // of 100 on it is shown at its ceiling of 1. A maximum of 0 gives full gain, which avoids a
  // division by zero.
  EXPECT_DOUBLE_EQ(SfxEventMapper::playerHitGain(10, 100), 0.675);
  EXPECT_DOUBLE_EQ(SfxEventMapper::playerHitGain(40, 100), 1.0);
  EXPECT_DOUBLE_EQ(SfxEventMapper::playerHitGain(80, 100), 1.0);
  EXPECT_DOUBLE_EQ(SfxEventMapper::playerHitGain(0, 100), 0.35);
  EXPECT_DOUBLE_EQ(SfxEventMapper::playerHitGain(5, 0), 1.0);

  MapperRig rig;
  TravelEvent still;
  still.actorId = "local", still.floorId = 101;
  EXPECT_TRUE(rig.cues(still).empty()) << "a travel without cooldown is no stair";

  SpellCastEvent leap;
  leap.actorId = "local", leap.spellId = 9049, leap.accepted = true;
  EXPECT_EQ(rig.keys(leap), std::vector<std::string>{"spell/leap"});
  // The view is asked at each cast, so the next one already uses the other voice.
  rig.view.female = true;
  EXPECT_EQ(rig.keys(leap), std::vector<std::string>{"spell/female_leaping"});
  leap.spellId = 9037;
  EXPECT_TRUE(rig.cues(leap).empty()) << "Revive casts silently";
  SpellCastEvent broke;
  // Not accepted, so the reason picks the sound and no spell id is needed.
  broke.actorId = "local", broke.reason = "mana";
  EXPECT_EQ(rig.keys(broke), std::vector<std::string>{"spell/out_of_mana"});
}

TEST(SfxEventMapper, ResetForgetsTheFightAndTheTrackedActors) {
  MapperRig rig;
  CombatStatusEvent on;
  on.actorId = "local", on.monstersTargeting = true;
  rig.cues(on);
  MoveStartedEvent move;
  move.actorId = "eve", move.floorId = 100, move.toX = 1, move.toY = 1;
  rig.cues(move);
  // Without the reset the fight would still be open and `on` silent, and Eve's cast would sound at
  // 1,1.
  rig.mapper.reset();
  EXPECT_EQ(rig.keys(on).size(), 1u);
  SpellCastEvent cast;
  cast.actorId = "eve", cast.spellId = 9005, cast.accepted = true;
  EXPECT_TRUE(rig.cues(cast).empty());
}

TEST(SfxLocalStatus, ALevelRiseSoundsButNotTheFirstSample) {
  SfxLocalStatus status;
  // The first sample has nothing to compare with and just sets the level. A fall from 5 to 3 is
  // silent too, and reset() makes the next sample a first one again.
  EXPECT_TRUE(status.sample(4).empty());
  EXPECT_EQ(status.sample(5).size(), 1u);
  EXPECT_TRUE(status.sample(5).empty());
  EXPECT_TRUE(status.sample(3).empty());
  status.reset();
  EXPECT_TRUE(status.sample(9).empty());
}

TEST(SfxSounds, KeyTablesForSpellsWandsWeaponsAndSurfaces) {
  // Pins the size of the table, so adding or removing a spell has to be matched here.
  EXPECT_EQ(SfxSounds::spells().size(), 71u);
  EXPECT_EQ(SfxSounds::spells().count(9027), 0u);
  EXPECT_EQ(SfxSounds::spell(9026)->impact, "spell/death_impact");
  EXPECT_EQ(SfxSounds::spell(9066)->cast, "spell/cone_wave");
  EXPECT_EQ(SfxSounds::spell(9066)->impact, "spell/blood_impact");
  // Blood has a wand shot but no wand impact, which is why hits with it need the general bolt
  // sound.
  EXPECT_EQ(SfxSounds::wandImpact("blood"), std::nullopt);
  EXPECT_EQ(SfxSounds::wandImpact("lightning"), "spell/lightning_impact");
  EXPECT_EQ(SfxSounds::wandShot("blood"), "spell/blood_cast");
  EXPECT_EQ(SfxSounds::attackFor(WeaponFamily::axe2h), "combat/swing_axe");
  EXPECT_EQ(SfxSounds::attackFor(WeaponFamily::bareHanded), "combat/swing_dagger");
  EXPECT_EQ(SfxSounds::attackFor(WeaponFamily::wand), std::nullopt);

  struct Case {
    int64_t ground, decor;
    std::optional<std::string> surface;
  };
  // Decor is looked at before ground: 6921 on 3390 is wood, 3390 alone forest. Two rows mark the
  // end of a range in steps of 128: 9600 + 25 * 128 is still sand, one step more has no surface.
  // Gid 0 means no tile and gives none.
  const std::vector<Case> cases = {
      {3390, 6921, "wood"},       {3390, 0, "forest"},        {500, 0, "stone"},     {20100, 0, "wood"},
      {7130, 0, "sand"},          {7700, 0, "ice"},           {13190, 0, "water"},   {3200, 0, "sand"},
      {3660, 0, "water"},         {3450, 0, "ice"},           {9600, 0, "stone"},  {9600 + 128 * 25, 0, "sand"},
      {9600 + 128 * 26, 0, std::nullopt}, {0, 0, std::nullopt}, {2500, 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FootstepSurface::of(c.ground, c.decor), c.surface) << c.ground << "/" << c.decor;
  EXPECT_EQ(SfxSounds::stepFor(200, 0, 0), "step/sand") << "Kemet's ground floor";
  EXPECT_EQ(SfxSounds::stepFor(201, 0, 0), "step/stone");
  // A known tile goes before the floor: 201 alone is stone, but this ground makes it grass.
  EXPECT_EQ(SfxSounds::stepFor(201, 7310, 0), "step/grass");
  // The hero's own step has no place and a gain of 0.55, a little louder than the 0.45 of a remote
  // player.
  EXPECT_EQ(SfxEventMapper::localStepCue(200, 0, 0), cue("step/sand", std::nullopt, 0.55));
}
