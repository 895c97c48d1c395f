// The cross-check of the catalogue files: the shipped bundle passes, and a
// row that names a floor, dungeon class, creature or item no catalogue holds
// stops the start with that row and name, whichever file it sits in.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bundle_support.h"
#include "imports/content_bundle_check.h"

using namespace vorthune;
using namespace vorthune::content_test;

namespace content_bundle_check_test {

// The shipped files, one of them replaced by a given text.
class EditedBundle final : public AssetSource {
 public:
  // Maps a path to the complete text served in place of that file, not to a patch. The key must
  // equal the path the check asks for character by character, otherwise the shipped file is read
  // and the edit has no effect.
  std::map<std::string, std::string> edits;
  Async<std::string> loadString(const std::string& path) override {
    // Handing back an already finished result keeps the edited files synchronous, which failureOf
    // depends on.
    if (auto it = edits.find(path); it != edits.end()) return Async<std::string>::ready(it->second);
    return _repo.loadString(path);
  }

 private:
  RepoAssets _repo;
};

// Swaps only the first occurrence of `from`, so the fragment has to be specific enough that its
// first match is the row meant. A missing fragment is recorded as a failure without ending the
// test, and the text comes back unchanged.
std::string replaced(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = readRepoFile(path).value();
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << path << " no longer holds " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The message verify fails with, or "" when it passes.
std::string failureOf(EditedBundle& bundle) {
  Async<void> run = ContentBundleCheck::verify(bundle);
  // Nothing here drives an event loop, so the run has to be complete by the time verify returns.
  EXPECT_TRUE(run.isDone());
  try {
    run.get();
  } catch (const ContentBundleError& e) {
    // Only ContentBundleError counts as the check's verdict. An exception of another type leaves
    // this helper and fails the test through gtest.
    return e.what();
  }
  return "";
}

TEST(ContentBundleCheck, TheShippedBundlePassesAndEachMissingNameStopsTheStart) {
  EditedBundle shipped;
  // The unedited bundle is the baseline: it shows that a message seen further down comes from the
  // edit made there.
  EXPECT_EQ(failureOf(shipped), "");

  struct Case {
    const char* path;
    const char* from;
    const char* to;
    // A fragment of the expected message, matched by substring, so wording around it may change
    // freely.
    const char* named;
  };
  const Case cases[] = {
      {"assets/import/dungeon_floors.json", R"("toFloor": 101)", R"("toFloor": 9901)",
       "floor 100 stair names floor 9901, which the bundle lacks"},
      {"assets/import/dungeon_floors.json", R"("opensInstance": "rat_warrens")", R"("opensInstance": "rat_warren")",
       "floor -1 stair names dungeon class rat_warren"},
      {"assets/import/dungeon_floors.json", R"("creatures": [1001, 1005])", R"("creatures": [1001, 9905])",
       "Spawn zones of floor 300 (assets/zones/niflheim_0.json) name a missing creature: 9905"},
      {"assets/import/dungeon_classes.json", R"("bossCreatureId": 1010)", R"("bossCreatureId": 9910)",
       "dungeon class rat_warrens names creature 9910"},
      {"assets/import/dungeon_classes.json", R"("completionRewardPool": [289, 291, 8736, 8724])",
       R"("completionRewardPool": [289, 291, 98736, 8724])", "dungeon class rat_warrens names item 98736"},
      {"assets/import/creatures.json", R"({"itemId": 7836, "chance": 0.02})", R"({"itemId": 97836, "chance": 0.02})",
       "creature grey_wolf loot names item 97836"},
      {"assets/import/quests.json", R"("targetClassNames": ["rat_scavenger"])",
       R"("targetClassNames": ["rat_scavengr"])", "quest first_blood_rats names creature rat_scavengr"},
      {"assets/import/shops.json", R"({"itemId": 11475, "price": 5000})", R"({"itemId": 91475, "price": 5000})",
       "shop personal names item 91475"},
      {"assets/import/lore.json", R"("chartItemId": 11440)", R"("chartItemId": 91440)",
       "Heartborn heartborn_cinder_stag names item 91440"},
      {"assets/zones/cellar.json", R"("creatureId":1800)", R"("creatureId":9918)",
       "Spawn zones of floor -1 (assets/zones/cellar.json) name a missing creature: 9918"},
  };
  for (const Case& c : cases) {
    // A fresh bundle per case keeps edits from piling up, as an earlier broken name could
    // otherwise be reported first.
    EditedBundle bundle;
    bundle.edits[c.path] = replaced(c.path, c.from, c.to);
    const std::string why = failureOf(bundle);
    // If verify passes, `why` is empty and the search finds nothing, so an unnoticed edit fails
    // here too. With toFloor 101 turned into 9901, the message must mention floor 9901.
    EXPECT_NE(why.find(c.named), std::string::npos) << c.path << ": " << why;
  }

  // A file cut short names itself, a catalogue or a floor's zone file alike.
  for (const char* path : {"assets/import/shops.json", "assets/zones/city_square.json"}) {
    EditedBundle broken;
    const std::string whole = readRepoFile(path).value();
    // Half of the text leaves the outermost bracket unclosed, so parsing has to fail.
    broken.edits[path] = whole.substr(0, whole.size() / 2);
    const std::string why = failureOf(broken);
    EXPECT_NE(why.find("the catalogue files do not read"), std::string::npos) << why;
    EXPECT_NE(why.find(std::string(path) + " is not valid JSON"), std::string::npos) << why;
  }
}

}  // namespace content_bundle_check_test
