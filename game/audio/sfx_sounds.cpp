#include "audio/sfx_sounds.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "sim/lands.h"

namespace vorthune {
namespace {

struct FamilyRule {
  const char* family;
  std::vector<const char*> texts;
};

// In order: the first rule with a text inside the lower-cased name wins.
const std::vector<FamilyRule>& familyRules() {
  static const std::vector<FamilyRule> rules = {
      {"pumpkin", {"pumpkin"}},
      {"scarecrow", {"scarecrow"}},
      {"crow", {"crow swarm"}},
      {"hag", {"bog hag", "bog crone"}},
      {"banshee", {"banshee"}},
      {"gargoyle", {"gargoyle"}},
      {"bell_spectre", {"tolling spectre"}},
      {"bone_giant", {"bone golem", "ossuary colossus"}},
      {"abomination", {"abomination"}},
      {"hollow_rider", {"hollow rider", "wild hunt huntsman"}},
      {"mouse", {"mouse"}},
      {"rodent", {"rat ", "gnawer"}},
      {"insect", {"bug", "cockroach", "engorged tick", "scarab", "maggot", "scuttler", "beetle"}},
      {"slime", {"slime", "ooze", "flood"}},
      {"spider", {"spider", "broodmother", "skittering"}},
      {"bat", {"bat"}},
      {"goblin", {"goblin", "red cap", "grimlock"}},
      {"wolf", {"wolf", "jackal", "hound", "garm", "fenris", "fox", "wepwawet"}},
      {"dragon", {"dragon", "wyrm", "drake", "whelp", "wyvern", "hydra"}},
      {"undead", {"skeleton", "mummy", "draugr", "wight", "cadaver", "revenant", "dead", "ghoul", "embalm",
                  "deathguard", "tomb archer", "crypt archer", "deathknight", "deckhand"}},
      {"ghost", {"wisp", "mist", "soul", "eye of", "watcher", "spirit", "wraith", "name-eater"}},
      {"elemental", {"elemental", "golem", "cinderborn", "vyreheart"}},
      {"ogre_giant", {"ogre", "troll", "cyclops", "giant", "colossus", "jotun"}},
      {"sea", {"crab", "merrow", "merfolk", "hafgufa", "hadal", "turtle"}},
      {"demon", {"balor", "ashen imp", "fiend", "set beast", "slaad", "djinn"}},
      {"bird", {"chicken", "goose", "ptarmigan"}},
      {"fey", {"pixie", "fairy"}},
      {"reptile", {"toad", "serpent", "sobek", "apep"}},
      {"beast", {"boar", "sheep", "hog", "porcupine", "mole", "hornback", "beast"}},
  };
  return rules;
}

constexpr std::array<std::string_view, 6> kElements = {"fire", "ice", "lightning", "earth", "death", "blood"};

}  // namespace

std::string SfxSounds::familyFor(std::optional<std::string_view> monsterName) {
  std::string name(monsterName.value_or(""));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& rule : familyRules())
    for (const char* text : rule.texts)
      if (name.find(text) != std::string::npos) return rule.family;
  return "humanoid";
}

std::string SfxSounds::huntStartFor(const std::vector<std::optional<std::string>>& names) {
  bool allInsects = !names.empty() && std::all_of(names.begin(), names.end(), [](const auto& n) {
    return n && familyFor(*n) == "insect";
  });
  return allInsects ? "monster/insect_squeak" : "monster/generic_aggro";
}

std::optional<std::string> SfxSounds::elementImpact(std::string_view element) {
  if (std::find(kElements.begin(), kElements.end(), element) == kElements.end()) return std::nullopt;
  return "spell/" + std::string(element) + "_impact";
}

std::optional<std::string> SfxSounds::wandShot(std::string_view element) {
  if (std::find(kElements.begin(), kElements.end(), element) == kElements.end()) return std::nullopt;
  return "spell/" + std::string(element) + "_cast";
}

std::optional<std::string> SfxSounds::shotFor(std::string_view kind) {
  if (kind == "arrow" || kind == "achilles_heel" || kind == "rain_of_arrows") return "combat/bow_shot";
  if (kind.starts_with("wand_")) return wandShot(kind.substr(5));
  return std::nullopt;
}

std::string SfxSounds::stepForFloor(int64_t floorId) {
  auto located = Lands::locate(floorId);
  if (!located || located->offset < 0) return "step/stone";
  if (located->land->id == "kemet") return located->offset == 0 ? "step/sand" : "step/stone";
  if (located->land->id == "niflheim") return "step/snow";
  return "step/grass";
}

}  // namespace vorthune
