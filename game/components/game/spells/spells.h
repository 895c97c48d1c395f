#pragma once
// The client's spell catalogue: the built-in spells, the balance overlay from
// "spells.json", the spellbook order, unlock levels, per-character visibility
// and the spellbook texts. The simulation keeps its own spell rules from the
// same balance data; this is what the client offers, predicts and shows.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

class SpellCaster;

enum class SpellKind { heal, attackSingle, attackArea, attackChain, channel, buff, eot };

// "SpellKind." and the value name.
std::string_view spellKindLabel(SpellKind k);
std::string_view spellKindFallbackDescription(SpellKind k);

struct SpellDef {
  int64_t id = 0;
  std::string name;
  int64_t manaCost = 0;
  std::string spriteAsset;
  SpellKind kind = SpellKind::heal;
  double cooldownSeconds = 2;
  int64_t range = 7;
  int64_t areaRadius = 0;
  int64_t chainJumps = 0;
  bool needsTarget = false;
  int64_t speedBonus = 0;
  double buffDurationSeconds = 0;
  double lightRadius = 0;
  int64_t manaPerSecond = 0;
  double manaDrainPercentPerTick = 0;

  // The values a copy may replace; id, kind and the target flag always stay.
  struct Changes {
    std::optional<std::string> name;
    std::optional<int64_t> manaCost;
    std::optional<std::string> spriteAsset;
    std::optional<double> cooldownSeconds;
    std::optional<int64_t> range;
    std::optional<int64_t> areaRadius;
    std::optional<int64_t> chainJumps;
    std::optional<int64_t> speedBonus;
    std::optional<double> buffDurationSeconds;
    std::optional<double> lightRadius;
    std::optional<int64_t> manaPerSecond;
    std::optional<double> manaDrainPercentPerTick;
  };
  SpellDef copyWith(const Changes& c) const;
  bool operator==(const SpellDef&) const = default;
};

namespace Spells {

using Catalogue = std::map<int64_t, std::shared_ptr<const SpellDef>>;

// ---- the catalogue
// Rebuilds the effective catalogue from the built-in table and the balance
// data loaded at this moment; ids without a built-in row are not added.
void applyBalanceImports();
// Back to the built-in table (tests, and a catalogue reload that failed).
void resetCatalogue();
const Catalogue& builtIn();
const Catalogue& effective();
// The effective definition, else the built-in one; an id in neither throws
// std::out_of_range (only ever called with built-in ids).
const SpellDef& _spell(int64_t id);
// The effective definition or null; every path fed from outside uses this.
const SpellDef* def(int64_t id);
// The spellbook's 64 ids in display order, each as its current definition.
std::vector<const SpellDef*> all();
const std::vector<int64_t>& displayOrder();
bool isOffensive(const SpellDef& spell);
bool isOffensiveKind(SpellKind k);

// ---- named spells
const SpellDef& heavyMagicMissile();
const SpellDef& greatFireball();
const SpellDef& chainLightning();
const SpellDef& lifeDrain();
const SpellDef& flashWave();
const SpellDef& infernoWave();
const SpellDef& wildGrowth();
const SpellDef& revive();
const SpellDef& challenge();
const SpellDef& bloodAura();
const SpellDef& groundSlam();
const SpellDef& enemyPull();
const SpellDef& enemyPush();
const SpellDef& rainOfArrows();
const SpellDef& consumeSoul();
const SpellDef& magicWall();
const SpellDef& firePillar();

// ---- unlocks and visibility
int64_t unlockLevelFor(int64_t id);
// The spells no class may use; the enable-all switch keeps them hidden too.
bool isClassless(int64_t id);
bool isUnlockedAtLevel(const SpellCaster& character, int64_t id);
bool isVisibleForCharacter(const SpellCaster& character, int64_t id);
bool isAvailableForCharacter(const SpellCaster& character, int64_t id);
std::vector<const SpellDef*> visibleForCharacter(const SpellCaster& character);
// Without a character: the enable-all switch, or what the class "none" sees.
std::vector<const SpellDef*> visibleFor(bool enableAllSpells);

// ---- how a spell is shown
// Magic shield under the name and picture of the variant the character's
// tree has taught ("Ice Shield" before "Tree Bark Skin"); every other spell,
// and the shield of a character with neither, as it is.
SpellDef presentedFor(const SpellCaster& character, const SpellDef& spell);

// ---- texts and numbers
std::string _playerDescription(const SpellDef& spell);
// The cost at the character's level with its gear surcharges; the catalogue
// cost without a character.
int64_t manaCostFor(const SpellCaster* character, const SpellDef& spell);
int64_t areaRadiusTilesFor(const SpellCaster* character, const SpellDef& spell);

}  // namespace Spells
}  // namespace vorthune
