// The shared read and write rules of the intent codec, on the intents whose
// wire form shows them.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <limits>

#include "intent_rows.h"
#include "sim/protocol/sim_intent_wire.h"

namespace vorthune::test {
namespace {

namespace bj = boost::json;

// Feeds small JSON objects to simIntentFromJson and checks what the reader makes of missing, null,
// mistyped, oversized and out-of-range fields, with write going the other way through
// simIntentToJson. The answer depends on the field: a bad value may throw codec::WireError, fall
// back to a default, or be clamped, cut or dropped, and an unknown type gives a null pointer.
// Tests often put a lenient field beside a strict one to fix that border. The acting actor is "A"
// unless the caller passes another.
SimIntentPtr read(const std::string& text, std::string_view actor = "A") {
  return simIntentFromJson(bj::parse(text).as_object(), actor);
}
// Reads and casts to the expected class. EXPECT_TRUE reports a null result together with the JSON
// but does not stop the test, so the null still reaches the caller.
template <class T>
std::shared_ptr<const T> readAs(const std::string& text) {
  auto i = intentAs<T>(read(text));
  EXPECT_TRUE(i) << text;
  return i;
}
std::string write(const SimIntent& i) { return bj::serialize(simIntentToJson(i)); }

TEST(IntentReadRules, TheActingActorComesFromTheCallerOnly) {
  // The "B" on the wire is ignored; otherwise a client could act as another player.
  auto hb = readAs<HeartbeatIntent>(R"({"type":"heartbeat","actorId":"B"})");
  ASSERT_TRUE(hb);
  EXPECT_EQ(hb->actorId, "A");
  // Here the wire's actorId is data, the bot to remove, so it is kept and the caller goes into
  // requestingActorId.
  auto despawn = readAs<DespawnVirtualPlayerIntent>(R"({"type":"despawn_virtual_player","actorId":"bot-2"})");
  ASSERT_TRUE(despawn);
  EXPECT_EQ(despawn->actorId, "bot-2");
  EXPECT_EQ(despawn->requestingActorId, "A");
}

TEST(IntentReadRules, TypeDecidesWhetherThereIsAnIntentAtAll) {
  // A type that is present but no string is malformed and throws. A missing, null or unknown type
  // yields a null pointer, which callers must test before use.
  EXPECT_THROW(read(R"({"type":5})"), codec::WireError);
  EXPECT_THROW(read(R"({"type":["heartbeat"]})"), codec::WireError);
  EXPECT_EQ(read(R"({})"), nullptr);
  EXPECT_EQ(read(R"({"type":null})"), nullptr);
  EXPECT_EQ(read(R"({"type":"fly_away"})"), nullptr);
}

TEST(IntentReadRules, IntegersTruncateTowardZeroAndClampInsteadOfOverflowing) {
  struct Case {
    const char* json;
    int64_t dirX;
  };
  // Converting a double beyond the int64 range is undefined in C++, so the reader has to clamp
  // 1e300 before it casts. 18446744073709551615 is the largest uint64 and needs the same clamp
  // from the unsigned side, while -9223372036854775808 just fits. Truncation goes toward zero, so
  // -7.9 gives -7 and not -8. Null counts as absent and gives the default 0.
  const Case cases[] = {
      {"7.9", 7},
      {"-7.9", -7},
      {"1.9", 1},
      {"0.5", 0},
      {"1e300", std::numeric_limits<int64_t>::max()},
      {"-1e300", std::numeric_limits<int64_t>::min()},
      {"18446744073709551615", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"null", 0},
  };
  for (const Case& c : cases) {
    auto m = readAs<MoveStartIntent>(std::string(R"({"type":"move_start","dirX":)") + c.json + "}");
    ASSERT_TRUE(m) << c.json;
    EXPECT_EQ(m->dirX, c.dirX) << c.json;
  }
  // Text and booleans are refused and not converted, even when the text holds a digit.
  EXPECT_THROW(read(R"({"type":"move_start","dirX":"7"})"), codec::WireError);
  EXPECT_THROW(read(R"({"type":"move_start","dirX":true})"), codec::WireError);
  EXPECT_EQ(readAs<MoveStartIntent>(R"({"type":"move_start"})")->dirX, 0);
}

TEST(IntentReadRules, ANonFiniteNumberInMemoryReadsAsTheDefault) {
  // JSON text has no NaN or infinity, so the object is built in memory. The two differ: NaN has no
  // nearest integer and takes the field's default, 1 for count, while infinity is clamped to the
  // int64 maximum.
  bj::object o{{"type", "drop_item"}, {"count", std::nan("")}, {"itemClassId", INFINITY}};
  auto d = intentAs<DropItemIntent>(simIntentFromJson(o, "A"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->count, 1);
  EXPECT_EQ(d->itemClassId, std::numeric_limits<int64_t>::max());
}

TEST(IntentReadRules, NeutralValuesAreLeftOutAndReadBack) {
  struct Case {
    SimIntentPtr value;
    const char* written;
  };
  // Each row pairs an intent with the exact wire form expected. Some fields are written even at
  // zero, such as floorId and the coordinates of a move; others vanish at their neutral value,
  // such as speed and moveSeq at 0, or an empty instanceId. Hotbar potions hang on
  // includesPotionBinds: without it an id of 5 is not written, and with it both keys appear, as
  // null when unset. A craft amount of 1 is left out because the reader supplies 1.
  const Case cases[] = {
      {makeIntent(MoveStartIntent{.actorId = "A", .floorId = 1, .speed = 0, .moveSeq = 0}),
       R"({"type":"move_start","floorId":1,"fromX":0,"fromY":0,"dirX":0,"dirY":0})"},
      {makeIntent(MoveStartIntent{.actorId = "A", .speed = -2}),
       R"({"type":"move_start","floorId":0,"fromX":0,"fromY":0,"dirX":0,"dirY":0})"},
      {makeIntent(OpenInstanceIntent{.actorId = "A", .classId = "crypt"}),
       R"({"type":"open_instance","classId":"crypt","seed":0,"cityFloorId":100,"cityX":12,"cityY":14,"levelCount":3})"},
      {makeIntent(OpenInstanceIntent{.actorId = "A", .classId = "rat_warrens", .scrollItemClassId = 12390}),
       R"({"type":"open_instance","classId":"rat_warrens","seed":0,"cityFloorId":100,"cityX":12,"cityY":14,"levelCount":3,"scrollItemClassId":12390})"},
      {makeIntent(CloseInstanceIntent{.actorId = "A", .instanceId = ""}), R"({"type":"close_instance"})"},
      {makeIntent(SummonAltairIntent{.actorId = "A"}),
       R"({"type":"summon_altair","tileX":0,"tileY":0,"inventoryIndices":[]})"},
      {makeIntent(AttackEntityIntent{.actorId = "A", .entityId = 5}),
       R"({"type":"attack_entity","entityId":5,"attackKind":"melee","element":"physical"})"},
      {makeIntent(SetCombatTargetIntent{.actorId = "A"}), R"({"type":"set_combat_target"})"},
      {makeIntent(AllocateSkillPointIntent{.actorId = "A", .nodeId = "n"}),
       R"({"type":"allocate_skill_point","nodeId":"n"})"},
      {makeIntent(CombatSheetIntent{.actorId = "A"}),
       R"({"type":"sync_combat_sheet","level":1,"totalDamage":1,"physicalDamageRating":0,"rankDamageBoostPercent":0})"},
      {makeIntent(DropItemIntent{.actorId = "A", .itemClassId = 9}),
       R"({"type":"drop_item","itemClassId":9,"count":1})"},
      {makeIntent(PickupLootIntent{.actorId = "A", .lootKey = ""}), R"({"type":"pickup_loot","tileX":0,"tileY":0})"},
      {makeIntent(SetHotbarIntent{.actorId = "A", .slots = {1}, .healthPotionItemId = 5}),
       R"({"type":"set_hotbar","slots":[1]})"},
      {makeIntent(SetHotbarIntent{.actorId = "A", .includesPotionBinds = true}),
       R"({"type":"set_hotbar","slots":[],"healthPotionItemId":null,"manaPotionItemId":null})"},
      {makeIntent(SetLootFilterIntent{.actorId = "A"}),
       R"({"type":"set_loot_filter","minGroup":0,"minMaterialTier":0,"pickConsumables":true,"pickGold":true,"pickUniques":true})"},
      {makeIntent(DespawnVirtualPlayerIntent{.actorId = "", .requestingActorId = "A"}),
       R"({"type":"despawn_virtual_player"})"},
      {makeIntent(ShopBuyCartIntent{.actorId = "A"}), R"({"type":"shop_buy_cart","quantities":{}})"},
      {makeIntent(ForgeCraftIntent{.actorId = "A", .name = "x"}),
       R"({"type":"forge_craft","recipeItemId":0,"templateClassId":0,"name":"x"})"},
      {makeIntent(HolyForgeCookIntent{.craft = ForgeCraftChoice{.amount = 1, .classKey = "k"}, .actorId = "A"}),
       R"({"type":"holy_forge_cook","inventoryIndices":[],"itemInstanceIds":[],"craft":{"classKey":"k","templateClassId":0,"name":""}})"},
      {makeIntent(CollectMarketplaceInboxIntent{{"A", ""}, ""}),
       R"({"type":"collect_marketplace_inbox","requestId":""})"},
      {makeIntent(StoryChoiceIntent{.actorId = "A"}),
       R"({"type":"story_choice","npcId":"","nodeId":"","choiceId":""})"},
      {makeIntent(InteractNpcIntent{.actorId = "A", .npcId = "n"}), R"({"type":"interact_npc","npcId":"n"})"},
      {makeIntent(InvitePartyIntent{.actorId = "A", .targetName = ""}), R"({"type":"invite_party"})"},
      {makeIntent(TeleportToFriendIntent{.actorId = "A", .friendId = "f"}),
       R"({"type":"teleport_to_friend","friendId":"f"})"},
      {makeIntent(StartOfflineAutoHuntIntent{.actorId = "A"}),
       R"({"type":"start_offline_auto_hunt","settings":{"targetRangeTiles":5,"followTargets":true,"returnAfterSeconds":20,"hpPotionPercent":50,"mpPotionPercent":30,"healHpPercent":60,"areaEnemyThreshold":3,"countRangeTiles":3}})"},
  };
  for (const Case& c : cases) {
    const bj::object written = simIntentToJson(*c.value);
    // Object comparison in Boost.JSON ignores key order, so these rows fix which keys and values
    // are written and not their sequence.
    EXPECT_EQ(written, bj::parse(c.written).as_object()) << bj::serialize(written);
    SimIntentPtr back = simIntentFromJson(written, "A");
    ASSERT_TRUE(back);
    const bj::object again = simIntentToJson(*back);
    // JSON is compared with JSON because the intent itself may change on the way: a speed of -2 is
    // not written and reads back as 0. What must hold is that writing the read-back intent gives
    // the same wire form again.
    EXPECT_EQ(again, written) << "second round trip of " << c.written;
  }
  // Values that cannot survive the trip come back as their defaults.
  auto m = readAs<MoveStartIntent>(write(MoveStartIntent{.actorId = "A", .speed = -2}));
  EXPECT_EQ(m->speed, 0);
  auto close = readAs<CloseInstanceIntent>(write(CloseInstanceIntent{.actorId = "A", .instanceId = ""}));
  EXPECT_FALSE(close->instanceId.has_value());
  // The reader keeps an empty entryId that is really on the wire, although the writer leaves one
  // out. A null or missing id and an empty one are thus different on reading.
  auto inbox = readAs<CollectMarketplaceInboxIntent>(R"({"type":"collect_marketplace_inbox","entryId":""})");
  EXPECT_EQ(inbox->entryId, std::optional<std::string>(""));
}

TEST(IntentReadRules, NonFiniteRealsAreNeverWritten) {
  // Takes one field each for NaN, plus infinity and minus infinity, since a check for one of them
  // need not catch the others.
  CombatSheetIntent sheet;
  sheet.actorId = "A";
  sheet.physicalResistancePercent = std::nan("");
  sheet.damageToManaPercent = INFINITY;
  sheet.regenHpPercentPerTick = -INFINITY;
  const bj::object o = simIntentToJson(sheet);
  EXPECT_FALSE(o.contains("physicalResistancePercent"));
  EXPECT_FALSE(o.contains("damageToManaPercent"));
  EXPECT_FALSE(o.contains("regenHpPercentPerTick"));
  MoveStartIntent move;
  // NaN is neither above nor below zero, so it is a separate case from the negative speed tested
  // earlier.
  move.speed = std::nan("");
  EXPECT_FALSE(simIntentToJson(move).contains("speed"));
  // The text form stays valid JSON.
  EXPECT_NO_THROW(bj::parse(bj::serialize(o)));
}

TEST(IntentReadRules, FlagsNeverFail) {
  // For a flag that is false by default only the JSON literal true switches it on; the string
  // "true" and the number 1 leave it off, without an error.
  EXPECT_FALSE(readAs<SummonAltairIntent>(R"({"type":"summon_altair","private":"true"})")->isPrivate);
  EXPECT_FALSE(readAs<SummonAltairIntent>(R"({"type":"summon_altair","private":1})")->isPrivate);
  EXPECT_TRUE(readAs<SummonAltairIntent>(R"({"type":"summon_altair","private":true})")->isPrivate);
  // pvpEnabled works the other way round: it is true by default and only the literal false turns
  // it off, so null and 0 both leave it on.
  EXPECT_TRUE(readAs<SetPvpEnabledIntent>(R"({"type":"set_pvp_enabled","pvpEnabled":null})")->pvpEnabled);
  EXPECT_TRUE(readAs<SetPvpEnabledIntent>(R"({"type":"set_pvp_enabled","pvpEnabled":0})")->pvpEnabled);
  EXPECT_FALSE(readAs<SetPvpEnabledIntent>(R"({"type":"set_pvp_enabled","pvpEnabled":false})")->pvpEnabled);
  EXPECT_FALSE(readAs<SetTradeReadyIntent>(R"({"type":"set_trade_ready","ready":"true"})")->ready);
  EXPECT_FALSE(readAs<RespondFriendTeleportIntent>(R"({"type":"respond_friend_teleport","accept":"yes"})")->accept);
  // A sheet without fields starts at level 1 and damage 1, not at 0.
  auto sheet = readAs<CombatSheetIntent>(R"({"type":"sync_combat_sheet"})");
  EXPECT_TRUE(sheet->pvpEnabled);
  EXPECT_EQ(sheet->level, 1);
  EXPECT_EQ(sheet->totalDamage, 1);
}

TEST(IntentReadRules, BoundedStringsCutAtCharacterBoundaries) {
  // One letter over the limit of 64, so exactly the last one must go.
  const std::string name65(65, 'n');
  EXPECT_EQ(readAs<ForgeCraftIntent>(R"({"type":"forge_craft","name":")" + name65 + R"("})")->name,
            std::string(64, 'n'));
  // A bounded string of the wrong type gives its empty form and no error: "" for the name here, no
  // value at all for the optional element below.
  EXPECT_EQ(readAs<ForgeCraftIntent>(R"({"type":"forge_craft","name":12})")->name, "");
  const std::string name100(100, 'x');
  EXPECT_EQ(readAs<ForgeCraftIntent>(R"({"type":"forge_craft","name":")" + name100 + R"("})")->name.size(), 64u);
  EXPECT_EQ(readAs<ForgeCraftIntent>(R"({"type":"forge_craft","element":5})")->element, std::nullopt);
  // The element has a shorter limit of 16: the 18 letters lose their last two, "re".
  EXPECT_EQ(readAs<ForgeCraftIntent>(R"({"type":"forge_craft","element":"lightningstormfire"})")->element,
            std::optional<std::string>("lightningstormfi"));
  EXPECT_EQ(readAs<TemperIntent>(R"({"type":"temper","itemInstanceId":77})")->itemInstanceId, "");
  // 63 ASCII letters and an emoji (two UTF-16 units): the emoji does not fit
  // whole, so it is dropped rather than split.
  const std::string emoji = "\xF0\x9F\x94\xA5";
  const std::string cut = readAs<ForgeCraftIntent>(R"({"type":"forge_craft","name":")" + std::string(63, 'a') +
                                                   emoji + R"("})")->name;
  EXPECT_EQ(cut, std::string(63, 'a'));
  // Here 62 letters and the emoji's two units fill the 64 exactly, so the emoji stays whole and
  // the "b" after it is dropped.
  const std::string fits = readAs<ForgeCraftIntent>(R"({"type":"forge_craft","name":")" + std::string(62, 'a') +
                                                    emoji + "b" + R"("})")->name;
  EXPECT_EQ(fits, std::string(62, 'a') + emoji);
  // Characters outside ASCII but inside one UTF-16 unit count once.
  const std::string umlauts = readAs<TemperIntent>(R"({"type":"temper","itemInstanceId":")" +
                                                   [] {
                                                     std::string s;
                                                     // Two bytes in UTF-8 but one UTF-16 unit. A limit
                                                     // counted in bytes would keep only 32 of them.
                                                     for (int i = 0; i < 70; ++i) s += "\xC3\xA4";
                                                     return s;
                                                   }() + R"("})")->itemInstanceId;
  // 64 characters of two bytes each: size() counts bytes, the limit does not.
  EXPECT_EQ(umlauts.size(), 128u);
}

TEST(IntentReadRules, BoundedListsKeepThirteenItems) {
  // Builds a JSON array of n equal items; the comma goes before each item but the first, so no
  // comma trails.
  auto listOf = [](int n, const char* item) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + item;
    return s + "]";
  };
  // Lists of 14 and 20 are cut to 13, and one of exactly 13 stays whole, which tests both sides of
  // the limit.
  auto cook14 = readAs<HolyForgeCookIntent>(R"({"type":"holy_forge_cook","inventoryIndices":)" + listOf(14, "1") +
                                           R"(,"itemInstanceIds":)" + listOf(20, R"("i")") + R"(,"counts":)" +
                                           listOf(13, "2") + "}");
  EXPECT_EQ(cook14->inventoryIndices.size(), 13u);
  EXPECT_EQ(cook14->itemInstanceIds.size(), 13u);
  EXPECT_EQ(cook14->counts.size(), 13u);
  // A bad item is replaced, not removed: "a" becomes index -1, the number 1 becomes an empty id
  // and null becomes count 0. Removing it would shift the items behind it, and the three lists
  // would no longer match by position. A craft that is no object is dropped without an error.
  auto odd = readAs<HolyForgeCookIntent>(
      R"({"type":"holy_forge_cook","inventoryIndices":["a",3.7],"itemInstanceIds":[1,"b"],"counts":[null,2.2],"craft":"sword"})");
  EXPECT_EQ(odd->inventoryIndices, (std::vector<int64_t>{-1, 3}));
  EXPECT_EQ(odd->itemInstanceIds, (std::vector<std::string>{"", "b"}));
  EXPECT_EQ(odd->counts, (std::vector<int64_t>{0, 2}));
  EXPECT_FALSE(odd->craft.has_value());
  // An object with numeric keys is not taken for a list.
  auto asObject = readAs<HolyForgeCookIntent>(R"({"type":"holy_forge_cook","inventoryIndices":{"0":1}})");
  EXPECT_TRUE(asObject->inventoryIndices.empty());
  auto craft = readAs<HolyForgeCookIntent>(R"({"type":"holy_forge_cook","craft":{"classKey":"sword"}})");
  ASSERT_TRUE(craft->craft);
  // The amount was left out on the wire, so this 1 is the reader's default.
  EXPECT_EQ(craft->craft->amount, 1);
}

TEST(IntentReadRules, GuildRequestIdsAreTrimmedAndCut) {
  // Spaces and tabs at both ends are removed, while the dashes inside stay.
  EXPECT_EQ(readAs<LeaveGuildIntent>(R"({"type":"leave_guild","requestId":"  g-1-2 \t"})")->requestId, "g-1-2");
  EXPECT_EQ(readAs<LeaveGuildIntent>(R"({"type":"leave_guild","requestId":")" + std::string(300, 'r') + R"("})")
                ->requestId,
            std::string(128, 'r'));
  // A number is not turned into text; the id is simply empty.
  EXPECT_EQ(readAs<LeaveGuildIntent>(R"({"type":"leave_guild","requestId":42})")->requestId, "");
}

TEST(IntentReadRules, InventoryIndexListsAcceptOneIndexInstead) {
  // Unlike the cook lists above, unusable entries are dropped here, so [3,"a",5.5] shrinks to 3
  // and 5 and later entries move up.
  EXPECT_EQ(readAs<OfferAltairIntent>(R"({"type":"offer_altair","inventoryIndices":[3,"a",5.5]})")->inventoryIndices,
            (std::vector<int64_t>{3, 5}));
  // A single inventoryIndex is read as a list of one and truncated like any other integer.
  EXPECT_EQ(readAs<OfferAltairIntent>(R"({"type":"offer_altair","inventoryIndex":4})")->inventoryIndices,
            (std::vector<int64_t>{4}));
  EXPECT_EQ(readAs<OfferAltairIntent>(R"({"type":"offer_altair","inventoryIndex":7.8})")->inventoryIndices,
            (std::vector<int64_t>{7}));
  EXPECT_EQ(readAs<OfferAltairIntent>(R"({"type":"offer_altair","inventoryIndices":[2,null]})")->inventoryIndices,
            (std::vector<int64_t>{2}));
  EXPECT_TRUE(readAs<OfferAltairIntent>(R"({"type":"offer_altair"})")->inventoryIndices.empty());
  // The single index is strict: text throws here, though the same kind of value inside the list
  // would only be skipped.
  EXPECT_THROW(read(R"({"type":"offer_altair","inventoryIndex":"4"})"), codec::WireError);
}

TEST(IntentReadRules, ColoursAndStylesNeverFail) {
  struct Case {
    const char* json;
    std::optional<int64_t> colour;
    std::optional<int64_t> style;
  };
  // The same JSON value goes into hairColor and hairStyle. A colour must be a whole number from 0
  // to 16777215, which is 0xFFFFFF, and anything else gives no colour. A style must lie in 0 to
  // 15, and a bad one becomes 0, so 16 is a good colour but style 0. 3.0 counts as whole and 3.5
  // does not. Null leaves both absent.
  const Case cases[] = {
      {"16777215", 16777215, 0}, {"16777216", std::nullopt, 0}, {"-1", std::nullopt, 0},
      {"3.5", std::nullopt, 0},  {"\"red\"", std::nullopt, 0},  {"3.0", 3, 3},
      {"15", 15, 15},            {"16", 16, 0},                 {"null", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    auto a = readAs<SetAppearanceIntent>(std::string(R"({"type":"set_appearance","hairColor":)") + c.json +
                                         R"(,"hairStyle":)" + c.json + "}");
    ASSERT_TRUE(a) << c.json;
    EXPECT_EQ(a->hairColor, c.colour) << c.json;
    EXPECT_EQ(a->hairStyle, c.style) << c.json;
  }
  auto bare = readAs<SetAppearanceIntent>(R"({"type":"set_appearance"})");
  EXPECT_EQ(bare->bodyId, "boy");
  // A missing style stays absent, whereas a present but bad one reads as 0.
  EXPECT_EQ(bare->faceStyle, std::nullopt);
  // The leniency covers colours and styles only; a body id that is no string is still refused.
  EXPECT_THROW(read(R"({"type":"set_appearance","bodyId":3})"), codec::WireError);
}

TEST(IntentReadRules, HotbarPotionBindsTravelTogether) {
  // One potion key is enough to set includesPotionBinds, even with null, so a client can clear its
  // binds on purpose. The null slot keeps its place, because a slot's position in the list is its
  // meaning, and 4.7 is truncated to 4.
  auto nullBind = readAs<SetHotbarIntent>(R"({"type":"set_hotbar","slots":[3,null,4.7],"healthPotionItemId":null})");
  EXPECT_TRUE(nullBind->includesPotionBinds);
  EXPECT_FALSE(nullBind->healthPotionItemId);
  EXPECT_FALSE(nullBind->manaPotionItemId);
  EXPECT_EQ(nullBind->slots, (std::vector<std::optional<int64_t>>{3, std::nullopt, 4}));
  // With neither key present the flag stays false, which tells "no change to potions" apart from
  // "cleared".
  auto none = readAs<SetHotbarIntent>(R"({"type":"set_hotbar","slots":[]})");
  EXPECT_FALSE(none->includesPotionBinds);
  // Zero is no item, and 0.5 truncates to zero, so both ids end up empty while the flag is still
  // set.
  auto zero = readAs<SetHotbarIntent>(R"({"type":"set_hotbar","healthPotionItemId":0,"manaPotionItemId":0.5})");
  EXPECT_TRUE(zero->includesPotionBinds);
  EXPECT_FALSE(zero->healthPotionItemId);
  EXPECT_FALSE(zero->manaPotionItemId);
  // A wrong item inside the list throws, but a value that is no list at all reads as an empty one.
  EXPECT_THROW(read(R"({"type":"set_hotbar","slots":[1,"x"]})"), codec::WireError);
  EXPECT_TRUE(readAs<SetHotbarIntent>(R"({"type":"set_hotbar","slots":"x"})")->slots.empty());
}

TEST(IntentReadRules, LootFilterIsSanitisedOnReading) {
  // Group 15 comes down to 10 and tier -2 up to 0. Of the elements only "fire" is known; "wind"
  // and the number 5 are skipped.
  auto f = readAs<SetLootFilterIntent>(
      R"({"type":"set_loot_filter","minGroup":15,"minMaterialTier":-2,"excludedWandElements":["fire","wind",5]})");
  EXPECT_EQ(f->filter.minGroup, 10);
  EXPECT_EQ(f->filter.minMaterialTier, 0);
  EXPECT_EQ(f->filter.excludedWandElements, (std::set<std::string>{"fire"}));
  EXPECT_TRUE(f->filter.pickConsumables);
  EXPECT_TRUE(f->filter.pickGold);
  EXPECT_TRUE(f->filter.pickUniques);
  // Here a value that is no list throws, unlike the hotbar's slots.
  EXPECT_THROW(read(R"({"type":"set_loot_filter","excludedWandElements":"fire"})"), codec::WireError);
}

TEST(IntentReadRules, IntegerKeyedMapsSkipWhatTheyCannotUse) {
  // JSON keys are strings, so "101" has to be parsed as a number and "x" is skipped. A null
  // quantity keeps its key with 0, while the wand element 7 drops key 102 from that map.
  auto cart = readAs<ShopBuyCartIntent>(
      R"({"type":"shop_buy_cart","quantities":{"101":2,"x":5,"102":null},"wandElements":{"101":"fire","102":7}})");
  EXPECT_EQ(cart->quantities, (std::map<int64_t, int64_t>{{101, 2}, {102, 0}}));
  EXPECT_EQ(cart->wandElements, (std::map<int64_t, std::string>{{101, "fire"}}));
  EXPECT_EQ(cart->vendorId, "ulf");
  // A bad key is skipped, but a bad quantity under a good key is an error.
  EXPECT_THROW(read(R"({"type":"shop_buy_cart","quantities":{"101":"2"}})"), codec::WireError);
  // This map is keyed by name, yet its values follow the same number rules: 3.9 gives 3, null
  // gives 0 and text throws.
  auto sheet = readAs<CombatSheetIntent>(R"({"type":"sync_combat_sheet","elementProficiency":{"fire":3.9,"ice":null}})");
  EXPECT_EQ(sheet->elementProficiency, (std::map<std::string, int64_t>{{"fire", 3}, {"ice", 0}}));
  EXPECT_THROW(read(R"({"type":"sync_combat_sheet","elementProficiency":{"fire":"3"}})"), codec::WireError);
}

TEST(IntentReadRules, EnumerationsFallBackByName) {
  using K = MarketplaceCommodityKind;
  // An unknown name falls back to a default, item for the commodity and all for the stash
  // category. The match is on exact case, so "Weapons" also falls back. A number in place of a
  // name throws.
  EXPECT_EQ(readAs<CreateMarketplaceSellOfferIntent>(R"({"type":"create_marketplace_sell_offer","commodityKind":"gold"})")
                ->commodityKind,
            K::item);
  EXPECT_EQ(readAs<CreateMarketplaceBuyOfferIntent>(R"({"type":"create_marketplace_buy_offer","commodityKind":"vyreCoins"})")
                ->commodityKind,
            K::vyreCoins);
  EXPECT_THROW(read(R"({"type":"create_marketplace_sell_offer","commodityKind":5})"), codec::WireError);
  EXPECT_EQ(readAs<StashDepositAllIntent>(R"({"type":"stash_deposit_all","category":"Weapons"})")->category,
            ItemCategory::all);
  EXPECT_EQ(readAs<StashDepositAllIntent>(R"({"type":"stash_deposit_all","category":"armor"})")->category,
            ItemCategory::armor);
  EXPECT_THROW(read(R"({"type":"stash_withdraw_all","category":1})"), codec::WireError);
}

TEST(IntentReadRules, TradeOfferLinesSkipNonObjects) {
  // The bare 1 is skipped and the object after it is still read.
  auto offer = readAs<UpdateTradeOfferIntent>(
      R"({"type":"update_trade_offer","items":[1,{"itemInstanceId":"a","quantity":2}]})");
  ASSERT_EQ(offer->items.size(), 1u);
  EXPECT_EQ(offer->items[0], (TradeOfferLine{.itemInstanceId = "a", .quantity = 2}));
  EXPECT_THROW(read(R"({"type":"update_trade_offer","items":{}})"), codec::WireError);
  // Once a line is an object its fields are strict, so a numeric instance id refuses the whole
  // intent and not just that line.
  EXPECT_THROW(read(R"({"type":"update_trade_offer","items":[{"itemInstanceId":5}]})"), codec::WireError);
  EXPECT_TRUE(readAs<UpdateTradeOfferIntent>(R"({"type":"update_trade_offer"})")->items.empty());
}

TEST(IntentReadRules, StashWithdrawKeepsItsOptionalsAbsent) {
  auto w = readAs<StashWithdrawIntent>(R"({"type":"stash_withdraw"})");
  // Absent must stay distinct from 0 here, since 0 would be a usable index. stashSlot has no
  // optional and marks absence with -1.
  EXPECT_FALSE(w->inventoryIndex.has_value());
  EXPECT_FALSE(w->count.has_value());
  EXPECT_EQ(w->stashSlot, -1);
}

TEST(IntentReadRules, AutoHuntSettingsAndBaseNeverFail) {
  // The range of 9 comes back as 5 and the text "40" as the default 50. In the fallback spells the
  // second 9035, the 0 and "x" are dropped, 9036.7 is truncated, and 9010 goes because it is
  // already the healSpellId, which leaves four in their original order. The base gives tileX but
  // no tileY, so it is dropped whole and not completed with a zero.
  auto h = readAs<StartOfflineAutoHuntIntent>(
      R"({"type":"start_offline_auto_hunt","settings":{"targetRangeTiles":9,"hpPotionPercent":"40","selfHealFallbackSpellIds":[9035,9035,0,"x",9036.7,9010,9011,9012],"healSpellId":9010},"base":{"floorId":1,"tileX":2}})");
  EXPECT_EQ(h->settings.targetRangeTiles, 5);
  EXPECT_EQ(h->settings.hpPotionPercent, 50);
  EXPECT_EQ(h->settings.selfHealFallbackSpellIds, (std::vector<int64_t>{9035, 9036, 9011, 9012}));
  EXPECT_FALSE(h->base.has_value());
  // Settings that are no object give the complete default set, and an array is not accepted as a
  // base.
  auto odd = readAs<StartOfflineAutoHuntIntent>(R"({"type":"start_offline_auto_hunt","settings":7,"base":[1,2,3]})");
  EXPECT_EQ(odd->settings, AutoHuntSettings{});
  EXPECT_FALSE(odd->base.has_value());
}

// Lists the wire leaves open are held at their natural size.
TEST(IntentReadRules, ClientListsAndRequestIdsAreCapped) {
  std::string slots = "[";
  for (int i = 0; i < 5000; ++i) slots += std::string(i ? "," : "") + "1";
  slots += "]";
  // 5000 entries shrink to the 10 slots kept; the rest is cut off without an error.
  EXPECT_EQ(readAs<SetHotbarIntent>(R"({"type":"set_hotbar","slots":)" + slots + "}")->slots.size(), 10u);
  // The same text of equal ones is reused, so 105 also shows that repeated indices are counted and
  // not merged.
  EXPECT_EQ(readAs<OfferAltairIntent>(R"({"type":"offer_altair","inventoryIndices":)" + slots + "}")
                ->inventoryIndices.size(),
            105u);
  std::string lines = "[";
  for (int i = 0; i < 500; ++i) lines += std::string(i ? "," : "") + R"({"itemInstanceId":"i","quantity":1})";
  lines += "]";
  EXPECT_EQ(readAs<UpdateTradeOfferIntent>(R"({"type":"update_trade_offer","items":)" + lines + "}")->items.size(),
            105u);
  std::string cart = "{";
  // The keys run from 1000 to 1499 and are all different; with equal keys the map would shrink by
  // itself and the limit would not be tested.
  for (int i = 0; i < 500; ++i) cart += std::string(i ? "," : "") + "\"" + std::to_string(1000 + i) + "\":1";
  cart += "}";
  EXPECT_EQ(readAs<ShopBuyCartIntent>(R"({"type":"shop_buy_cart","quantities":)" + cart + "}")->quantities.size(),
            105u);
  // Plain ASCII, so size() in bytes equals the number of units the limits count.
  const std::string longId(1000, 'q');
  // A shop's ids are kept per actor against resends: 64 units.
  EXPECT_EQ(readAs<ShopBuyCartIntent>(R"({"type":"shop_buy_cart","requestId":")" + longId + R"("})")->requestId.size(),
            64u);
  EXPECT_EQ(readAs<SalvageItemIntent>(R"({"type":"salvage_item","batchId":")" + longId + R"("})")->batchId->size(),
            64u);
  // The ids from here on have the longer limit of 128.
  EXPECT_EQ(readAs<StashExpandIntent>(R"({"type":"stash_expand","requestId":")" + longId + R"("})")->requestId.size(),
            128u);
  EXPECT_EQ(readAs<ConfirmTradeIntent>(R"({"type":"confirm_trade","requestId":")" + longId + R"("})")->requestId.size(),
            128u);
  EXPECT_EQ(readAs<InteractNpcIntent>(R"({"type":"interact_npc","requestId":")" + longId + R"("})")->requestId.size(),
            128u);
}

TEST(IntentReadRules, DefaultsThatDifferByIntent) {
  // Selling falls back to index 0, while learning a recipe and salvaging use -1, which is no valid
  // position. A shared default for inventoryIndex would change one side or the other.
  EXPECT_EQ(readAs<SellInventorySlotIntent>(R"({"type":"sell_inventory_slot"})")->inventoryIndex, 0);
  EXPECT_EQ(readAs<ForgeLearnRecipeIntent>(R"({"type":"forge_learn_recipe"})")->inventoryIndex, -1);
  EXPECT_EQ(readAs<SalvageItemIntent>(R"({"type":"salvage_item"})")->inventoryIndex, -1);
  EXPECT_EQ(readAs<StoryChoiceIntent>(R"({"type":"story_choice","times":2.9})")->times, 2);
  EXPECT_EQ(readAs<NightReignEnlistIntent>(R"({"type":"night_reign_enlist"})")->tierIndex, -1);
  // -1 cannot be mistaken for a real cost or week, as 0 could be.
  EXPECT_EQ(readAs<BuyGuildSlotIntent>(R"({"type":"buy_guild_slot"})")->expectedCost, -1);
  EXPECT_EQ(readAs<BidGuildIsleIntent>(R"({"type":"bid_guild_isle"})")->week, -1);
  EXPECT_EQ(readAs<ChatIntent>(R"({"type":"chat","channel":"party"})")->channel, "party");
  // The wire key is "kind" but the field is utilityKind. The text is passed on with its capital
  // letter, so judging it is left to a later step.
  EXPECT_EQ(readAs<QuestMasterUtilityIntent>(R"({"type":"quest_master_utility","kind":"Gamble"})")->utilityKind,
            "Gamble");
  // Ids like this one are strict: a number is not converted to text.
  EXPECT_THROW(read(R"({"type":"accept_quest","questId":12})"), codec::WireError);
  EXPECT_EQ(readAs<AllocateSkillPointIntent>(R"({"type":"allocate_skill_point","count":2.5})")->count, 2);
}

}  // namespace
}  // namespace vorthune::test
