/*
 * Keeps the parsed spell rules and rows behind static accessors: SpellBalanceData hands them out
 * read-only, so a document has to be loaded before a lookup can find its rows. SpellImport is the
 * asynchronous way in and tracks success and the last error through one CatalogLoadGuard.
 * SpellBalanceDocument groups the conversions of documents, rows and power profiles, which take
 * const input and return new values. Numbers a row may leave out sit in a SpellPowerProfile, where
 * an unset field differs from zero.
 */
#pragma once
// The tunable numbers of every spell ("assets/import/spells.json"): one row per
// spell id and the global spell rules, with the older document layout rewritten
// into the current one at load.
#include <array>
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ordered_map.h"
#include "imports/async.h"
#include "imports/catalog_loader.h"
#include "imports/level_scale.h"

namespace vorthune {

struct SpellPowerProfile {
  // The enumerators are indexes into fields, so kFieldCount must stay last: it is 18 here and
  // sizes the array. A field inserted in the middle shifts the ones after it, and key() and
  // isIntField(), which take the same index, have to stay in step.
  enum Field {
    damageMinX, damageMinY, damageMaxX, damageMaxY, healBase, healPerLevel, healMultiplier, flatDamageMin,
    flatDamageMax, damageDivisor, weaponDamageMultiplier, damageMultiplierMin, damageMultiplierMax, baseAmount,
    levelAmountMultiplier, physicalProficiencyMultiplier, bloodProficiencyMultiplier, deathProficiencyMultiplier,
    kFieldCount
  };
  static std::string_view key(int f);
  // Storage is double for integer fields too, so only this test tells the two sorts apart.
  static bool isIntField(int f);

  // Starts with every field unset. Unset is not 0: has() is true for a stored 0.
  std::array<std::optional<double>, kFieldCount> fields{};

  // The index is not checked; kFieldCount itself is one past the end and must not be passed.
  const std::optional<double>& operator[](Field f) const { return fields[f]; }
  std::optional<double>& operator[](Field f) { return fields[f]; }
  bool has(Field f) const { return fields[f].has_value(); }
  bool isEmpty() const;
  SpellPowerProfile merge(const SpellPowerProfile& other) const;
  boost::json::object toJsonMap() const;
  // Absent and null keys stay absent; a non-number is a CatalogFormatError.
  static SpellPowerProfile fromJson(const boost::json::object& o);
  // Compares field by field, so an unset field and a stored 0 make two profiles unequal.
  bool operator==(const SpellPowerProfile&) const = default;
};

struct SpellGlobalBalance {
  double offensiveGroupCooldownSeconds = 2.0;
  double gfbFalloffEdge = 0.7;
  double chainFalloffPerHop = 0.18;
  double chainFalloffMin = 0.35;
  double runeDamageMinX = 0.405;
  int64_t runeDamageMinY = 2;
  double runeDamageMaxX = 0.795;
  int64_t runeDamageMaxY = 5;
  double ordinaryWeaponDamageMultiplier = 0.5;
  double areaSecondaryTargetDamageScale = 0.45;
  int64_t healBase = 15;
  int64_t healPerLevel = 1;
  int64_t friendHealMultiplier = 3;
  double breathOfForestTickSeconds = 1.0;
  int64_t levelScaleMaxLevel = 1500;
  // Empty by default, unlike the numeric rules around it, so default rules bring no families
  // along.
  InsertionOrderedMap<std::string, SpellLevelScaleFamily> levelScaleFamilies;
  double groundSlamTankWeaponMultiplier = 0.52;
  double groundSlamTankCooldownSeconds = 1.75;

  static SpellGlobalBalance fromJson(const boost::json::object& o);
};

struct SpellBalanceEntry {
  int64_t id = 0;
  int64_t manaCost = 0;
  double manaCostPerLevel = 0;
  double cooldownSeconds = 2;
  int64_t range = 7;
  int64_t areaRadius = 0;
  int64_t chainJumps = 0;
  int64_t speedBonus = 0;
  double buffDurationSeconds = 0;
  // Defaults to the neutral 1, while the additive numbers around it default to 0.
  double damageMultiplier = 1;
  double lightRadius = 0;
  int64_t manaPerSecond = 0;
  double manaDrainPercentPerTick = 0;
  int64_t unlockLevel = 1;
  SpellPowerProfile power;
  // Test this to learn whether a kind is set: ccChancePercent is 100 by default even in a row
  // without one.
  std::optional<std::string> ccKind;
  double ccSlowFactor = 0;
  double ccDurationSeconds = 0;
  double ccChancePercent = 100;
  double tickIntervalSeconds = 0;
  int64_t tickMaxTicks = 0;
  double dotDamageFraction = 0;
  double channelMaxSeconds = 0;
  double fieldTickDamageMultiplier = 0;
  std::optional<std::string> levelScaleFamily;

  static SpellBalanceEntry fromJson(const boost::json::object& row);
  // The result is whole although manaCostPerLevel may be fractional.
  int64_t manaCostAtLevel(int64_t level) const;
};

// There is no "none" member; offensiveKindFor() returns an empty optional for that.
enum class HeadlessSpellKind { attackSingle, attackArea, attackChain, channel };

class SpellBalanceData {
 public:
  static const SpellGlobalBalance& global() { return _global(); }
  static const InsertionOrderedMap<int64_t, SpellBalanceEntry>& byId() { return _byId(); }
  // Starts from the empty catalogue with default rules; a document that is not
  // an object leaves it so and is reported as an error.
  static void loadFromJsonString(std::string_view text);
  // Treat the pointer as borrowed and do not keep it across a load or reset(), since a load starts
  // again from an empty catalogue.
  static const SpellBalanceEntry* entryFor(int64_t id);
  static std::optional<SpellPowerProfile> resolvedPowerFor(int64_t id);
  static std::optional<HeadlessSpellKind> offensiveKindFor(int64_t id);
  static double offensiveGroupLockoutSeconds(double cooldownMultiplier);
  static bool offensiveGroupBlocksSpell(std::optional<int64_t> lockoutSpellId, int64_t spellId,
                                        double remainingSeconds);
  static void reset();

 private:
  // The writable side of global() and byId(); being private, it leaves changes to this class's own
  // members.
  static SpellGlobalBalance& _global();
  static InsertionOrderedMap<int64_t, SpellBalanceEntry>& _byId();
};

class SpellBalanceDocument {
 public:
  static bool isLegacyDocument(const boost::json::object& doc);
  static boost::json::object normalizeLegacy(const boost::json::object& doc);
  static SpellBalanceEntry applyRuntimeLoadTuning(const SpellBalanceEntry& entry);
  static SpellPowerProfile divideProfile(const SpellPowerProfile& p, double divisor);
  static SpellPowerProfile scaleRunePower(const SpellPowerProfile& p);
  // p is required, while explicitProfile is a pointer and so can be null.
  static SpellPowerProfile materializeImplicitWeaponMultipliers(int64_t spellId, const SpellPowerProfile& p,
                                                                const SpellPowerProfile* explicitProfile);
  static boost::json::object slimGlobalRules(const SpellGlobalBalance& rules);
};

class SpellImport {
 public:
  static constexpr const char* path = "assets/import/spells.json";
  // Failures are not passed on: the import stays not loaded and is retried.
  static Async<void> load();
  static void loadFromJsonString(std::string_view text);
  // Because load() swallows failures, awaiting it proves nothing: callers check this afterwards,
  // as StartupCatalogs does, and take the reason from lastError().
  static bool isLoaded() { return _guard().loaded(); }
  static const std::string& lastError() { return _guard().lastError(); }
  static void reset();

 private:
  static Async<void> _loadFromBundle();
  static CatalogLoadGuard& _guard();
};

}  // namespace vorthune
