// The mood data as shipped, the choice of a floor's mood, the glow lookup,
// hue turns, and what a bad mood file does.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <fstream>

#include "components/game/lighting/biome_light_mood.h"
#include "components/game/ambient/floor_atmosphere.h"
#include "platform/runtime/asset_bundle.h"
#include "sim/content/bundle_support.h"

namespace vorthune {
namespace {

std::string shippedText() {
  auto text = content_test::readRepoFile(BiomeLightMoods::kBundleKey);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

// A null set goes back to the caller after a non-fatal EXPECT, since gtest's ASSERT macros only
// work in functions returning void. That is why the tests check for null before using the set.
std::shared_ptr<const BiomeLightMoods> shipped() {
  std::string error;
  auto set = BiomeLightMoods::parse(shippedText(), &error);
  EXPECT_NE(set, nullptr) << error;
  return set;
}

TEST(MoodData, ShippedFileIsComplete) {
  auto set = shipped();
  ASSERT_NE(set, nullptr);
  // These counts pin the shipped data exactly, so adding or removing a mood, biome or decor glow
  // means changing them here, and the "168 decor glows" case further down with them.
  EXPECT_EQ(set->moodCount(), 40u);
  EXPECT_EQ(set->biomeOrder().size(), 29u);
  EXPECT_EQ(set->decorGlows().size(), 169u);
  EXPECT_FALSE(set->isFallback());
  const MoodRef frost = set->byId("niflheim_frost");
  EXPECT_EQ(frost->pulseArgb, 0xFF8CBCFFu);
  EXPECT_EQ(frost->pulse, MoodPulse::frost);
  EXPECT_EQ(frost->particleCap, 90);
  const MoodRef occult = set->byId("occultist");
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(occult->wanderingLight.has_value());
  EXPECT_TRUE(occult->wanderingLight->noTrail);
  EXPECT_EQ(occult->tileGlows.size(), 5u);
  // 27 static floors; the stripped ones lose their own glows and keep the decor.
  EXPECT_EQ(set->staticFloors().size(), 27u);
  // The floor's mood keeps the id of the mood it comes from, so the id alone doesn't tell them
  // apart: the one found by id still has its tile glows, this one has none and answers gid 3899
  // from the decor.
  const MoodRef stripped = set->staticFloors().at(-101);
  EXPECT_EQ(stripped->id, "egyptian_ruins");
  EXPECT_TRUE(stripped->tileGlows.empty());
  EXPECT_FALSE(set->byId("egyptian_ruins")->tileGlows.empty());
  EXPECT_EQ(stripped->glowLookup().at(3899, 0, 0)->argb, 0xFF47DDFFu);
  EXPECT_NE(set->staticFloors().at(-102), stripped);  // a copy per floor
}

TEST(MoodData, FloorPrecedence) {
  auto set = shipped();
  ASSERT_NE(set, nullptr);
  struct Case {
    MoodFloorQuery q;
    const char* want;
  };
  // Each row sets a stronger rule against weaker ones. Floor 104's first flag beats both the
  // crystal theme and the last flag; the class beats the theme; lava beats floor -2's own
  // undercroft. An unknown biome is passed over, so floor 200 still gets kemet_sands. Floors with
  // no entry, -77 and 5, fall to cavern or surface by the middle flag.
  const Case cases[] = {
      {{"crystal", std::nullopt, 104, true, false, true}, "night_reign"},
      {{std::nullopt, std::nullopt, 7, false, false, true}, "underwater"},
      {{"crystal", "revenge_of_the_mouse_king", -9, false, true, false}, "infected_lair"},
      {{"lava", std::nullopt, -2, false, true, false}, "lava"},
      {{"not_a_biome", std::nullopt, 200, false, false, false}, "kemet_sands"},
      {{std::nullopt, std::nullopt, -2, false, true, false}, "undercroft"},
      {{std::nullopt, std::nullopt, -77, false, true, false}, "cavern"},
      {{std::nullopt, std::nullopt, 5, false, false, false}, "surface"},
  };
  for (const Case& c : cases) EXPECT_EQ(set->forFloor(c.q)->id, c.want) << c.want << " " << c.q.floorId;
}

// The world's floors as the solo world classifies them, each to its mood:
// a haunted land's floors read as Hallowmere before their static entry,
// an instance's tile theme wins over the floor's own place.
TEST(MoodData, EachFloorOfTheWorldGetsItsMood) {
  auto set = shipped();
  ASSERT_NE(set, nullptr);
  struct Case {
    int64_t floorId;
    bool underwaterFlag;
    std::optional<std::string> classId, theme;
    const char* want;
  };
  // Floor 104 stays night_reign even with the underwater flag set, while 120 with it turns
  // underwater. The last two rows differ in the class: a listed one beats the lava theme, an
  // unlisted one leaves the theme to decide.
  const Case cases[] = {
      {101, false, {}, {}, "surface"},
      {104, false, {}, {}, "night_reign"},
      {104, true, {}, {}, "night_reign"},
      {-1, false, {}, {}, "undercroft"},
      {200, false, {}, {}, "kemet_sands"},
      {300, false, {}, {}, "niflheim_frost"},
      {400, false, {}, {}, "hallowmere"},
      {-301, false, {}, {}, "hallowmere"},
      {701, false, {}, {}, "hallowmere"},
      {120, true, {}, {}, "underwater"},
      {-1002, false, "revenge_of_the_mouse_king", "lava", "infected_lair"},
      {-1003, false, "unlisted_class", "lava", "lava"},
  };
  for (const Case& c : cases) {
    // Built afresh for each row so that no flag carries over from the floor before.
    FloorKindInputs in;
    in.floorId = c.floorId;
    in.underwaterLightingFlag = c.underwaterFlag;
    in.hauntedLand = hauntedFloor(c.floorId);
    const MoodFloorQuery q = floorMoodQuery(c.floorId, classifyFloor(in), c.classId, c.theme);
    EXPECT_EQ(set->forFloor(q)->id, c.want) << c.floorId;
  }
  EXPECT_FALSE(hauntedFloor(101));
  EXPECT_FALSE(hauntedFloor(55)) << "a floor of no land";
  EXPECT_FALSE(hauntsLand(""));
}

TEST(MoodData, GlowLookupAreasMoodAndDecor) {
  auto set = shipped();
  ASSERT_NE(set, nullptr);
  // The lookup is held by reference and belongs to a mood in the set, so the set has to outlive
  // it.
  const TileGlowLookup& warren = set->staticFloors().at(-2)->glowLookup();
  EXPECT_EQ(warren.at(3430, 40, 36)->argb, 0xFF8B47FFu);   // inside the warren
  EXPECT_EQ(warren.at(3430, 149, 36)->argb, 0xFFFF4788u);  // outside: the graveyard decor glow
  EXPECT_EQ(warren.at(13337, 0, 0)->radius, 3);
  // The warren's ambient lies on its mud only; the dragons' area names no ground, so it has no ambient.
  const auto areaOf = [&](int64_t floor) -> const GlowArea& {
    const std::vector<GlowArea>& areas = set->staticFloors().at(floor)->glowAreas;
    EXPECT_EQ(areas.size(), 1u) << floor;
    // The size check above doesn't stop the test, so at() is used: with no areas it throws, which
    // gtest reports, where [] would read past the end.
    return areas.at(0);
  };
  const GlowArea& mud = areaOf(-2);
  EXPECT_TRUE(mud.hasAmbient());
  EXPECT_TRUE(mud.onTerrain(3901));
  EXPECT_TRUE(mud.onTerrain(5980));
  EXPECT_FALSE(mud.onTerrain(3430)) << "a glowing decor tile is not mud";
  const GlowArea& dragons = areaOf(-1);
  EXPECT_FALSE(dragons.hasAmbient());
  EXPECT_FALSE(dragons.onTerrain(3901));
  const TileGlowLookup& lair = set->byId("infected_lair")->glowLookup();
  EXPECT_EQ(lair.at(3580, 0, 0)->argb, 0xFF90F070u);  // the mood's own over the cave decor
  // Zero, negative and far too large gids must give an empty optional, not an index out of range.
  for (int64_t gid : {0, -5, 999999}) EXPECT_FALSE(lair.at(gid, 0, 0).has_value()) << gid;
  // A soft copy is itself when already soft, else a new mood with its own lookup.
  const MoodRef kemet = set->byId("kemet_sands");
  // Compares the handles, not the contents: the same mood object has to come back.
  EXPECT_EQ(BiomeLightMoods::withSoftLights(kemet), kemet);
  const MoodRef soft = BiomeLightMoods::withSoftLights(set->byId("lava"));
  EXPECT_TRUE(soft->soft);
  EXPECT_EQ(soft->glowLookup().at(3500, 0, 0)->radius, 4);
}

TEST(MoodHue, TurnsKeepGreyAlphaAndValue) {
  struct Case {
    uint32_t in;
    double deg;
    uint32_t want;
  };
  // Red turned by -30 lands at 330 degrees, where blue is half of 255, rounded up to 0x80. A turn
  // of 720 is two full circles and changes nothing, grey has no hue to turn, alpha 0x40 survives,
  // and a NaN angle returns the colour as it came.
  for (auto c : {Case{0xFFFF0000, 120, 0xFF00FF00}, {0xFFFF0000, -30, 0xFFFF0080}, {0xFF808080, 90, 0xFF808080},
                 {0x40FF0000, 240, 0x400000FF}, {0xFFFF0000, 720, 0xFFFF0000},
                 {0xFFFF0000, std::numeric_limits<double>::quiet_NaN(), 0xFFFF0000}})
    EXPECT_EQ(hueShiftArgb(c.in, c.deg), c.want) << std::hex << c.in << " " << c.deg;
}

TEST(MoodFile, BadFilesAreRefusedWithAReason) {
  const std::string good = shippedText();
  auto without = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Swaps the first match only; an empty replacement deletes it. Text no longer in the shipped
    // file is reported above, since the unchanged copy would parse as a good file.
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  // Each row breaks one thing, and its reason need only be part of the message. Repeating crystal
  // keeps the biome list's length but loses dark_citadel; giving 7445's entry the gid 3580 leaves
  // 168 glows of 169.
  const std::pair<std::string, std::string> cases[] = {
      {"{", "not JSON"},
      {without("\"particleDensity\": 0.8, ", ""), "missing \"particleDensity\""},
      {without("\"firefly\"", "\"glowworm\""), "unknown particle"},
      {without("\"0xFFB8D860\"", "\"0xFFB8D86\""), "bad colour"},
      {without("\"crystal\", \"dark_citadel\"", "\"crystal\", \"crystal\""), "biome list"},
      {without("[7445, ", "[3580, "), "168 decor glows"},
  };
  for (const auto& [text, reason] : cases) {
    std::string error;
    EXPECT_EQ(BiomeLightMoods::parse(text, &error), nullptr) << reason;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

TEST(MoodFile, MissingOrBadBundleFileGivesTheFallbackAndOneLine) {
  // The bundle root and the shared set are global to the process, so both are put back at the end
  // for the tests that follow.
  const std::filesystem::path before = engine::AssetBundle::root().folder();
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "moods_bundle";
  std::filesystem::create_directories(dir / "assets/lighting");
  // Valid JSON of the wrong shape. The temporary stream closes at the end of this statement, so
  // the text is on disk before it is read.
  std::ofstream(dir / BiomeLightMoods::kBundleKey) << "{\"moods\": 3}";
  engine::AssetBundle::setRoot(dir);
  // Drops any set an earlier test loaded; otherwise shared() could return that one and never read
  // the new root.
  BiomeLightMoods::setShared(nullptr);
  std::vector<std::string> lines;
  auto log = [&](const std::string& l) { lines.push_back(l); };
  auto set = BiomeLightMoods::shared(log);
  // The second call must reuse the fallback and log nothing more.
  BiomeLightMoods::shared(log);
  EXPECT_TRUE(set->isFallback());
  EXPECT_EQ(lines.size(), 1u);
  // With the shipped data floor 104 would be night_reign; the fallback gives surface.
  EXPECT_EQ(set->forFloor({std::nullopt, std::nullopt, 104, true, false, false})->id, "surface");
  BiomeLightMoods::setShared(nullptr);
  engine::AssetBundle::setRoot(before);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vorthune
