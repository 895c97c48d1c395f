#pragma once
// What a player may wear: full outfits it owns (a starter outfit and three
// more, in a male and a female version), the lifetime counters the world
// feeds, the preparation of a loaded character's outfit progress and look,
// and the answer to a request to change the look.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "sim/protocol/event_payloads.h"
#include "sim/protocol/character_piece_catalog.h"
#include "sim/protocol/event_records.h"
#include "sim/progression/outfit_ledger.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_items.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
using SimEvents = std::vector<SimEventPtr>;

// The typed reads and raises of an outfit progress kept in its JSON form.
struct OutfitProgressRules {
  static constexpr int64_t kStatMax = int64_t(1) << 50;
  static std::optional<CharacterSex> sexOf(const OutfitProgress& p);
  static void setSex(OutfitProgress& p, CharacterSex sex);
  static int64_t stat(const OutfitProgress& p, const std::string& key);
  static int64_t stat(const OutfitProgress& p, OutfitStat s) { return stat(p, outfitStatKey(s)); }
  // Raises the stat to at least `value` (clamped to 0..2^50); nothing when
  // already there. The outfits newly earned: none while no achievement
  // watches a counter.
  static std::vector<std::string> raiseTo(OutfitProgress& p, const std::string& key, int64_t value);
  // The stored form of a progress read from outside: the sex when it is
  // "male" or "female"; of the stats only known counters holding numbers,
  // truncated, at most 2^50 and above 0; no earned id, since no achievement
  // names one. Anything else is dropped.
  static OutfitProgress canonical(const OutfitProgress& p);
  // Adds a positive amount (0 or less changes nothing), never past 2^50.
  static std::vector<std::string> add(OutfitProgress& p, OutfitStat s, int64_t amount);
};

struct OutfitWardrobe {
  static std::set<std::string> ownedOutfitIds(std::optional<CharacterSex> sex);
  // The starter outfit of the sex with default colours and styles.
  static CharacterPieceAppearance starterAppearance(CharacterSex sex);
  static CharacterSex sexOfAppearance(const CharacterPieceAppearance& look);
  // A full outfit the progress owns, body, face and hair alike.
  static bool canWear(const OutfitProgress& p, const CharacterPieceAppearance& look);
  // Gives the progress its sex from the look when it has none; the starter
  // look of that sex with the old colours and styles when the look may not
  // stay, else none.
  static std::optional<CharacterPieceAppearance> migrateLegacy(OutfitProgress& p,
                                                               const CharacterPieceAppearance& look);
};

// The look a set-appearance request asks for: ids resolved through the piece
// catalogue (unknown ones become "warrior"), the six colours only on a
// colourisable look, styles as asked or else the current ones (0..15).
CharacterPieceAppearance requestedAppearance(const SetAppearanceIntent& intent,
                                             const CharacterPieceAppearance& current);

// Keeps the players' outfit counters up to date from what happens in the
// world, reports newly earned outfits, prepares loaded characters and
// answers requests to change the look. Only tracked actors count: a
// non-empty id of an actor in the world that is not a bot.
struct OutfitAchievementAuthority {
  // Kills in deep night count twice; replaceable for tests (default: the
  // day-night cycle's night factor is at least 1).
  static std::function<bool()>& isDeepNight();

  static bool isTracked(const HeadlessDungeonState& world, const std::string& actorId);
  static void credit(HeadlessDungeonState& world, const std::string& actorId, OutfitStat stat, int64_t amount);
  static void raise(HeadlessDungeonState& world, const std::string& actorId, OutfitStat stat, int64_t value);
  // Quest rewards, arena victories, accepted casts and found stones.
  static void observeEvents(HeadlessDungeonState& world, const SimEvents& events);
  // One outfit progress event per present actor with outfits to report.
  static SimEvents takeEvents(HeadlessDungeonState& world);
  static void noteMonsterKill(HeadlessDungeonState& world, const std::string& actorId, int64_t creatureId);
  // Every damaging or killing hit of a player on another actor.
  static void notePlayerStrike(HeadlessDungeonState& world, const std::string& attackerId, bool killed,
                               const std::string& victimId);
  static std::optional<OutfitStat> taskStatForQuest(const std::string& questId);
  // A loaded character: its look migrated, its teleport stone count raised to
  // the stones it has discovered. The replacement look, or none.
  static std::optional<CharacterPieceAppearance> prepareHydratedActor(HeadlessActor& actor);
  // One `AppearanceUpdatedEvent` with the look that holds after the request
  // (the old one when the wardrobe refuses it); none for an unknown actor.
  static SimEvents applySetAppearance(HeadlessDungeonState& world, const SetAppearanceIntent& intent);
};

}  // namespace vorthune
