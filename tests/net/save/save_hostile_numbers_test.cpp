// Hostile numbers in every numeric field of what the game reads back from
// its own files: a character save, the local hotbar and the auto-hunt
// settings. Each reader either refuses with its format error (a reason) or
// reads, and what it writes back holds no number JSON cannot carry.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <functional>
#include <optional>
#include <string>

#include "save/character_save.h"
#include "save/character_world_state.h"
#include "save/local_stores.h"
#include "support/hostile_numbers.h"

using namespace vorthune;

namespace save_hostile_numbers_test {

namespace bj = boost::json;

struct Reader {
  const char* name;
  std::string golden;
  // Reads the stored text and writes it back as the game would store it;
  // none when the reader refuses it quietly (a default in its place).
  std::function<std::optional<std::string>(const std::string&)> readAndWrite;
};

std::vector<Reader> readers() {
  CharacterSave save = CharacterSave::createNew("Hero", {}, codec::WireTime{1734100000123456});
  save.world.gold = 40;
  save.world.storyFlags["x"] = 3;
  return {
      {"character save", bj::serialize(save.toJson()),
       [](const std::string& text) -> std::optional<std::string> {
         const bj::value doc = bj::parse(text);
         return bj::serialize(CharacterSave::fromJson(doc.as_object()).toJson());
       }},
      {"local hotbar", R"({"slots":[1,2,null,4],"healthPotionItemId":5,"manaPotionItemId":6})",
       [](const std::string& text) -> std::optional<std::string> {
         auto s = HotbarLocalStore::decode(text);
         if (!s) return std::nullopt;
         return HotbarLocalStore::encode(*s);
       }},
      {"auto-hunt settings", bj::serialize(bj::object{{"settings", AutoHuntSettings{}.toJson()}}),
       [](const std::string& text) -> std::optional<std::string> {
         return AutoHuntLocalStore::encode(AutoHuntLocalStore::decode(text));
       }},
  };
}

TEST(SaveHostileNumbers, EveryReaderRefusesWithAReasonOrWritesBackJson) {
  for (const Reader& r : readers()) {
    const bj::value golden = bj::parse(r.golden);
    const hostile::Leaves leaves = hostile::numericLeaves(golden);
    EXPECT_FALSE(leaves.empty()) << r.name;
    for (const auto& [path, leaf] : leaves) {
      for (const hostile::Number& h : hostile::numbers()) {
        SCOPED_TRACE(std::string(r.name) + ": " + path + " = " + h.name);
        try {
          if (auto written = r.readAndWrite(hostile::textWith(golden, leaf, h))) {
            EXPECT_TRUE(hostile::isJson(*written)) << *written;
          }
        } catch (const CharacterSaveFormatError& e) {
          EXPECT_FALSE(std::string(e.what()).empty());
        } catch (const WorldStateTypeError& e) {
          EXPECT_FALSE(std::string(e.what()).empty());
        }
      }
    }
  }
}

}  // namespace save_hostile_numbers_test
