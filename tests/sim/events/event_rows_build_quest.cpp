// Rows of the character build, quest, story, NPC, reputation, Zorer Iziru,
// arena and activity events.
#include "event_table.h"

namespace vorthune::test {

// Character build, look, hotbar and backpack events.
std::vector<EventRow> buildEventRows() {
  using A = SimEventAudience;
  namespace bj = boost::json;
  // The look is filled before the table so that the appearance_updated row can take it whole in
  // one designated initializer. That row's first text must agree with this object key by key: the
  // five values set below appear in it, while its colorFormat "rgb24" is set nowhere here and so
  // comes from the type or its writer. The row's second text shows the other end, a look with
  // nothing set, as an empty object. A further field set here therefore needs its key in the first
  // text, at the place where the writer puts it.
  CharacterPieceAppearance look;
  // The three ids are plain strings and all differ, so code that swaps two of the keys, say bodyId
  // and faceId, yields a look that no longer equals this one. With equal strings such a swap would
  // pass unseen. The row's text repeats each string exactly, so a change here has to be made there
  // too.
  look.bodyId = "lady";
  // The face is given by its own id, apart from the body: "elf" here goes with "lady" above, so
  // the row also covers a look whose parts don't share one id. No part may be worked out from
  // another when the look is read or written.
  look.faceId = "elf";
  // The hair takes two fields of different kinds: this id, which is text on the wire, and the
  // hairStyle number below. Both must be in the row, because neither can be derived from the
  // other.
  look.hairId = "boy";
  // JSON has no hexadecimal numbers, so the row's text holds this value in decimal: 0xFF0000 is
  // 255 * 65536 = 16711680. Under the "rgb24" format named beside it, that is full red with no
  // green or blue. The value isn't symmetric, so a mix-up of the red and blue bytes would give
  // 0x0000FF = 255 and fail to match. When the colour changes, work out the decimal number again
  // for the text.
  look.hairColor = 0xFF0000;
  // A style other than 0 shows that the number really travels: a style that was dropped and came
  // back as zero would differ from this 3. It is written as a bare number, not as a string like
  // the ids.
  look.hairStyle = 3;
  // The progress is wrapped as an opaque JSON object, so its inner keys are spelled out here
  // instead of being fields of a C++ type. They stand in the same order as in the outfit_progress
  // text (sex, stats, earned), and a boost::json object keeps the order of insertion when it is
  // serialized. The nested object and the one-element array show that the content survives below
  // the top level. The row's second text has null for progress, not an empty object, so an event
  // without progress must stay distinct from one whose progress holds no keys. "o1" also stands in
  // newlyEarned, which is a separate list of the event.
  const OutfitProgress progress{OpaqueJsonObject(
      bj::object{{"sex", "female"}, {"stats", bj::object{{"kills", 5}}}, {"earned", bj::array{"o1"}}})};
  // clang-format off
  return {
      {"skill_tree",
       R"({"type":"skill_tree","actorId":"A","points":{"a":1,"b":2},"learnedNodeId":"b","reset":true,"notice":"Reset","goldAfter":400,"rebirths":2})",
       makeEvent(SkillTreeEvent{.actorId = "A", .points = {{"a", 1}, {"b", 2}}, .learnedNodeId = "b", .reset = true,
                                .notice = "Reset", .goldAfter = 400, .rebirths = 2}),
       R"({"type":"skill_tree","actorId":"","points":{},"learnedNodeId":"","reset":false,"notice":"","goldAfter":null,"rebirths":0})",
       {"points", "reset"}, A::actor},
      {"reincarnation",
       R"({"type":"reincarnation","actorId":"A","rebirths":3,"floorId":100,"tileX":12,"tileY":14,"fromFloorId":101,"fromTileX":3,"fromTileY":4,"name":"Ann"})",
       makeEvent(ReincarnationEvent{.actorId = "A", .rebirths = 3, .floorId = 100, .tileX = 12, .tileY = 14,
                                    .fromFloorId = 101, .fromTileX = 3, .fromTileY = 4, .name = "Ann"}),
       R"({"type":"reincarnation","actorId":"","rebirths":0,"floorId":0,"tileX":0,"tileY":0,"fromFloorId":0,"fromTileX":0,"fromTileY":0,"name":""})",
       {}, A::all},
      {"outfit_progress",
       R"({"type":"outfit_progress","actorId":"A","progress":{"sex":"female","stats":{"kills":5},"earned":["o1"]},"newlyEarned":["o1"]})",
       makeEvent(OutfitProgressEvent{.actorId = "A", .progress = progress, .newlyEarned = {"o1"}}),
       R"({"type":"outfit_progress","actorId":"","progress":null,"newlyEarned":[]})", {"progress"}, A::actor},
      {"appearance_updated",
       R"({"type":"appearance_updated","actorId":"A","appearance":{"bodyId":"lady","faceId":"elf","hairId":"boy","colorFormat":"rgb24","hairColor":16711680,"hairStyle":3}})",
       makeEvent(AppearanceUpdatedEvent{.actorId = "A", .appearance = look}),
       R"({"type":"appearance_updated","actorId":"","appearance":{}})", {"appearance"}, A::origin},
      {"hotbar_updated",
       R"({"type":"hotbar_updated","actorId":"A","slots":[9001,null,9003],"healthPotionItemId":2001,"manaPotionItemId":null})",
       makeEvent(HotbarUpdatedEvent{.actorId = "A", .slots = {9001, std::nullopt, 9003}, .healthPotionItemId = 2001}),
       R"({"type":"hotbar_updated","actorId":"","slots":[],"healthPotionItemId":null,"manaPotionItemId":null})",
       {"slots", "healthPotionItemId", "manaPotionItemId"}, A::origin},
      {"backpack_upgraded",
       R"({"type":"backpack_upgraded","actorId":"A","inventorySize":35,"goldSpent":5000,"goldAfter":100})",
       makeEvent(BackpackUpgradedEvent{.actorId = "A", .inventorySize = 35, .goldSpent = 5000, .goldAfter = 100}),
       R"({"type":"backpack_upgraded","actorId":"","inventorySize":0,"goldSpent":0,"goldAfter":0})", {}, A::actor},
  };
  // clang-format on
}

// Quest, story, NPC and reputation events.
std::vector<EventRow> questEventRows() {
  using A = SimEventAudience;
  // This instant is shared by quest_accepted, as taskStartedAt, and by reputation_changed, as
  // lastPlayerAttackAt. Both texts spell it with three decimals, ".000Z", so whole seconds still
  // carry their milliseconds on the wire. The argument is in milliseconds, not seconds: 1772366400
  // s * 1000. In the second texts of these rows the times are null, which stands for no time at
  // all and not for the epoch, so the fields have to stay optional. Moving this value means
  // changing the text in both rows.
  const auto noon = codec::WireTime::fromEpochMs(1772366400000);    // 2026-03-01T12:00:00Z
  // It lies 1200000 ms, or 20 * 60 * 1000, after noon, and serves only as lastPlayerKillAt in
  // reputation_changed. Since it differs from lastPlayerAttackAt, swapping the two keys can't go
  // unnoticed. The week "2026-W09" in the same row is a literal of its own and isn't computed from
  // either time. It does agree with them, as 1 March 2026 is the Sunday that ends ISO week 9. If
  // the times are moved to another day, the week stays as it is until it is edited by hand.
  const auto twenty = codec::WireTime::fromEpochMs(1772367600000);  // 2026-03-01T12:20:00Z
  // clang-format off
  return {
      {"quest_accepted",
       R"({"type":"quest_accepted","actorId":"A","questId":"q1","taskStartedAt":"2026-03-01T12:00:00.000Z"})",
       makeEvent(QuestAcceptedEvent{.actorId = "A", .questId = "q1", .taskStartedAt = noon}),
       R"({"type":"quest_accepted","actorId":"","questId":"","taskStartedAt":null})", {"taskStartedAt"}, A::origin},
      {"quest_progress", R"({"type":"quest_progress","actorId":"A","questId":"q1","kills":3,"count":10})",
       makeEvent(QuestProgressEvent{.actorId = "A", .questId = "q1", .kills = 3, .count = 10}),
       R"({"type":"quest_progress","actorId":"","questId":"","kills":0,"count":0})", {}, A::actor},
      {"quest_reward",
       R"({"type":"quest_reward","actorId":"A","questId":"q1","gainedExperience":500,"gainedGold":50,"itemClassId":301,"items":[{"itemClassId":301,"count":1,"itemInstanceId":"itm_1"}]})",
       makeEvent(QuestRewardEvent{.actorId = "A", .questId = "q1", .gainedExperience = 500, .gainedGold = 50,
                                  .items = {ShopPurchaseLine{.itemClassId = 301, .itemInstanceId = "itm_1"}}}),
       R"({"type":"quest_reward","actorId":"","questId":"","gainedExperience":0,"gainedGold":0,"itemClassId":null,"items":[]})",
       // "itemClassId" counts only when no line is left.
       {"itemClassId"}, A::origin},
      {"quest_turn_in_rejected",
       R"({"type":"quest_turn_in_rejected","actorId":"A","questId":"q1","reason":"inventory_full"})",
       makeEvent(QuestTurnInRejectedEvent{.actorId = "A", .questId = "q1", .reason = "inventory_full"}),
       R"({"type":"quest_turn_in_rejected","actorId":"","questId":"","reason":""})", {}, A::origin},
      {"quest_cancelled", R"({"type":"quest_cancelled","actorId":"A","questId":"q1"})",
       makeEvent(QuestCancelledEvent{.actorId = "A", .questId = "q1"}),
       R"({"type":"quest_cancelled","actorId":"","questId":""})", {}, A::origin},
      {"quest_unlocked",
       R"({"type":"quest_unlocked","actorId":"A","questId":"q2","title":"Rats","message":"New quest unlocked: Rats"})",
       makeEvent(QuestUnlockedEvent{.actorId = "A", .questId = "q2", .title = "Rats",
                                    .message = "New quest unlocked: Rats"}),
       R"({"type":"quest_unlocked","actorId":"","questId":"","title":"","message":""})", {}, A::actor},
      {"activity_unlocked", R"({"type":"activity_unlocked","actorId":"A","activityId":"a1","message":"Open"})",
       makeEvent(ActivityUnlockedEvent{.actorId = "A", .activityId = "a1", .message = "Open"}),
       R"({"type":"activity_unlocked","actorId":"","activityId":"","message":""})", {}, A::actor},
      {"quest_master_utility",
       R"({"type":"quest_master_utility","actorId":"A","npcId":"n1","kind":"gamble","reason":"daily_cap","pityMaterials":2,"pityUnique":5,"goldAfter":300,"tier":"gold","itemClassId":301,"itemCount":2,"loreIds":["l1",""],"lines":["Hello"]})",
       makeEvent(QuestMasterUtilityEvent{.actorId = "A", .npcId = "n1", .kind = "gamble", .reason = "daily_cap",
                                         .pityMaterials = 2, .pityUnique = 5, .goldAfter = 300, .tier = "gold",
                                         .itemClassId = 301, .itemCount = 2, .loreIds = {"l1", ""},
                                         .lines = {"Hello"}}),
       R"({"type":"quest_master_utility","actorId":"","npcId":"","kind":"","reason":"","pityMaterials":null,"pityUnique":null,"goldAfter":null,"tier":"","itemClassId":0,"itemCount":0,"loreIds":[],"lines":[]})",
       {}, A::actor},
      {"story_flags",
       R"({"type":"story_flags","actorId":"A","flags":["f1"],"clearedFlags":["f0"],"message":"Done","loreId":"l1"})",
       makeEvent(StoryFlagsEvent{.actorId = "A", .flags = {"f1"}, .clearedFlags = {"f0"}, .message = "Done",
                                 .loreId = "l1"}),
       R"({"type":"story_flags","actorId":"","flags":[],"clearedFlags":[],"message":"","loreId":null})", {"loreId"},
       A::actor},
      {"npc_interact_accepted",
       R"({"type":"npc_interact_accepted","actorId":"A","npcId":"n1","requestId":"n1-5","capability":"arenaMaster","arenaCooldownRemainingSeconds":30.5,"activityCooldownRemainingSeconds":10.5})",
       makeEvent(NpcInteractAcceptedEvent{.actorId = "A", .npcId = "n1", .requestId = "n1-5",
                                          .capability = "arenaMaster", .arenaCooldownRemainingSeconds = 30.5,
                                          .activityCooldownRemainingSeconds = 10.5}),
       R"({"type":"npc_interact_accepted","actorId":"","npcId":"","requestId":"","capability":"","arenaCooldownRemainingSeconds":0,"activityCooldownRemainingSeconds":0})",
       {}, A::origin},
      {"npc_interact_rejected",
       R"({"type":"npc_interact_rejected","actorId":"A","npcId":"n1","requestId":"n1-5","reason":"out_of_range"})",
       makeEvent(NpcInteractRejectedEvent{.actorId = "A", .npcId = "n1", .requestId = "n1-5",
                                          .reason = "out_of_range"}),
       R"({"type":"npc_interact_rejected","actorId":"","npcId":"","requestId":"","reason":"invalid"})", {},
       A::origin},
      {"npc_snapshot",
       R"({"type":"npc_snapshot","npcId":"n1","floorId":101,"tileX":3,"tileY":4,"spriteId":500,"name":"Ulf","capability":"questBoard","fromTileX":2,"fromTileY":4,"moving":true,"speed":32.0,"motionSequence":7,"simulationTick":1200})",
       makeEvent(NpcSnapshotEvent{.npcId = "n1", .floorId = 101, .tileX = 3, .tileY = 4, .spriteId = 500,
                                  .name = "Ulf", .capability = "questBoard", .fromTileX = 2, .fromTileY = 4,
                                  .moving = true, .speed = 32, .motionSequence = 7, .simulationTick = 1200}),
       R"({"type":"npc_snapshot","npcId":"","floorId":0,"tileX":0,"tileY":0,"spriteId":0,"name":"NPC","capability":"","fromTileX":null,"fromTileY":null,"moving":false,"speed":0,"motionSequence":0,"simulationTick":0})",
       {"moving"}, A::all},
      {"reputation_changed",
       R"({"type":"reputation_changed","actorId":"A","reputation":"hostile","lastPlayerAttackAt":"2026-03-01T12:00:00.000Z","lastPlayerKillAt":"2026-03-01T12:20:00.000Z","pvpWeeklyKills":{"week":"2026-W09","kills":3}})",
       makeEvent(ReputationChangedEvent{.actorId = "A", .reputation = "hostile", .lastPlayerAttackAt = noon,
                                        .lastPlayerKillAt = twenty,
                                        .pvpWeeklyKills = PvpWeeklyKills{"2026-W09", 3}}),
       R"({"type":"reputation_changed","actorId":"","reputation":"peaceful","lastPlayerAttackAt":null,"lastPlayerKillAt":null,"pvpWeeklyKills":null})",
       {"lastPlayerAttackAt", "lastPlayerKillAt", "pvpWeeklyKills"}, A::all},
  };
  // clang-format on
}

// Night reign, arena and activity events.
std::vector<EventRow> nightReignAndArenaEventRows() {
  using A = SimEventAudience;
  // clang-format off
  return {
      {"night_reign_result",
       R"({"type":"night_reign_result","actorId":"A","tierIndex":2,"outcome":"victory","wavesCleared":6,"bonusExperience":1000})",
       makeEvent(NightReignResultEvent{.actorId = "A", .tierIndex = 2, .outcome = "victory", .wavesCleared = 6,
                                       .bonusExperience = 1000}),
       R"({"type":"night_reign_result","actorId":"","tierIndex":-1,"outcome":"","wavesCleared":0,"bonusExperience":0})",
       {}, A::actor},
      {"night_reign_markers",
       R"({"type":"night_reign_markers","tierIndex":1,"floorId":104,"tiles":[3,4,7,8],"bossTiles":[10,11]})",
       makeEvent(NightReignMarkersEvent{.tierIndex = 1, .floorId = 104, .tiles = {3, 4, 7, 8}, .bossTiles = {10, 11}}),
       R"({"type":"night_reign_markers","tierIndex":-1,"floorId":0,"tiles":[],"bossTiles":[]})",
       {"tiles", "bossTiles"}, A::all},
      {"night_reign_wave_incoming",
       R"({"type":"night_reign_wave_incoming","actorId":"A","tierIndex":0,"wave":3,"secondsUntil":12.5})",
       makeEvent(NightReignWaveIncomingEvent{.actorId = "A", .tierIndex = 0, .wave = 3, .secondsUntil = 12.5}),
       R"({"type":"night_reign_wave_incoming","actorId":"","tierIndex":-1,"wave":0,"secondsUntil":0})", {},
       A::actor},
      {"night_reign_run",
       R"({"type":"night_reign_run","actorId":"A","tierIndex":3,"wave":6,"totalWaves":6,"monstersLeft":12,"secondsLeft":45.5,"looting":true})",
       makeEvent(NightReignRunEvent{.actorId = "A", .tierIndex = 3, .wave = 6, .totalWaves = 6, .monstersLeft = 12,
                                    .secondsLeft = 45.5, .looting = true}),
       R"({"type":"night_reign_run","actorId":"","tierIndex":-1,"wave":0,"totalWaves":0,"monstersLeft":0,"secondsLeft":-1,"looting":false})",
       {"looting"}, A::actor},
      {"night_reign_enlistment",
       R"({"type":"night_reign_enlistment","actorId":"A","tierIndex":1,"goldDelta":-500,"goldAfter":1500,"reason":"insufficient_gold"})",
       makeEvent(NightReignEnlistmentEvent{.actorId = "A", .tierIndex = 1, .goldDelta = -500, .goldAfter = 1500,
                                           .reason = "insufficient_gold"}),
       R"({"type":"night_reign_enlistment","actorId":"","tierIndex":-1,"goldDelta":0,"goldAfter":0,"reason":""})",
       {}, A::actor},
      {"night_reign_status",
       R"({"type":"night_reign_status","phase":"enlisting","secondsUntilStart":120.5,"enlistedPerTier":[1,0,2,3]})",
       makeEvent(NightReignStatusEvent{.phase = "enlisting", .secondsUntilStart = 120.5, .enlistedPerTier = {1, 0, 2, 3}}),
       R"({"type":"night_reign_status","phase":"idle","secondsUntilStart":0,"enlistedPerTier":[]})",
       {"enlistedPerTier"}, A::all},
      {"arena_defeat", R"({"type":"arena_defeat","actorId":"A","botClassId":"archer","reason":"timeout"})",
       makeEvent(ArenaDefeatEvent{.actorId = "A", .botClassId = "archer", .reason = "timeout"}),
       R"({"type":"arena_defeat","actorId":"","botClassId":"","reason":"defeat"})", {}, A::origin},
      {"arena_victory",
       R"({"type":"arena_victory","actorId":"A","botClassId":"archer","gainedExperience":5000,"goldGained":1666,"gemItemClassId":2201,"gemItemInstanceId":"itm_9"})",
       makeEvent(ArenaVictoryEvent{.actorId = "A", .botClassId = "archer", .gainedExperience = 5000,
                                   .goldGained = 1666, .gemItemClassId = 2201, .gemItemInstanceId = "itm_9"}),
       R"({"type":"arena_victory","actorId":"","botClassId":"","gainedExperience":0,"goldGained":0,"gemItemClassId":0,"gemItemInstanceId":null})",
       {}, A::origin},
      {"arena_cooldown_cleared", R"({"type":"arena_cooldown_cleared","actorId":"A"})",
       makeEvent(ArenaCooldownClearedEvent{.actorId = "A"}), R"({"type":"arena_cooldown_cleared","actorId":""})", {},
       A::origin},
      {"activity_cooldown_cleared", R"({"type":"activity_cooldown_cleared","actorId":"A"})",
       makeEvent(ZezavuActivityCooldownClearedEvent{.actorId = "A"}),
       R"({"type":"activity_cooldown_cleared","actorId":""})", {}, A::origin},
      {"arena_start_rejected",
       R"({"type":"arena_start_rejected","actorId":"A","reason":"cooldown","cooldownRemainingSeconds":30.5})",
       makeEvent(ArenaStartRejectedEvent{.actorId = "A", .reason = "cooldown", .cooldownRemainingSeconds = 30.5}),
       R"({"type":"arena_start_rejected","actorId":"","reason":"","cooldownRemainingSeconds":0})", {}, A::origin},
      {"arena_timer", R"({"type":"arena_timer","actorId":"A","remainingSeconds":55.5})",
       makeEvent(ArenaTimerEvent{.actorId = "A", .remainingSeconds = 55.5}),
       R"({"type":"arena_timer","actorId":"","remainingSeconds":0})", {}, A::actor},
      {"arena_match_started",
       R"({"type":"arena_match_started","actorId":"A","botActorId":"bot-1","botClassId":"archer","floorId":103,"playerTileX":5,"playerTileY":6,"durationSeconds":90.5})",
       makeEvent(ArenaMatchStartedEvent{.actorId = "A", .botActorId = "bot-1", .botClassId = "archer",
                                        .floorId = 103, .playerTileX = 5, .playerTileY = 6,
                                        .durationSeconds = 90.5}),
       R"({"type":"arena_match_started","actorId":"","botActorId":"","botClassId":"","floorId":0,"playerTileX":0,"playerTileY":0,"durationSeconds":100})",
       {}, A::all},
  };
  // clang-format on
}

}  // namespace vorthune::test
