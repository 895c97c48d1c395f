#pragma once
// The services of the quest masters: the common gate (offered here, the
// player alive and at the master, trusted enough), the two services that
// answer on the spot (sense: unread lore nearby; whisper: which creatures
// are awake or when they return), and the gates the other rule sets ask
// for the services carried out elsewhere (cache, unbinding, supplies, the
// weekly exchanges). The rules keep no state: exchange counters are story
// flags.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/waygate_authority.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
struct NpcTrade;
struct QuestMasterUtilityIntent;
using SimEvents = std::vector<SimEventPtr>;

// Five exchanges a Monday-based UTC week, one flag "exchange.<week>.<n>" each.
struct QuestMasterExchange {
  static constexpr int64_t kPerWeek = 5;
  static bool isExchange(const std::string& tradeId);
  static int64_t weekOf(int64_t utcMs);
  static std::string flag(int64_t week, int64_t n);
  static int64_t madeIn(int64_t week, const std::function<bool(const std::string&)>& flagSet);
  static std::vector<std::string> staleFlags(const StoryFlags& flags, int64_t week);
};

struct QuestMasterExchangeGate {
  std::string flag;                    // set by the trade
  std::string note;                    // appended to its success text
  std::optional<std::string> message;  // refusal text; none: allowed
  std::vector<std::string> staleFlags;  // cleared by the trade
};

struct QuestMasterUtilityAuthority {
  static QuestMasterRank requiredRank(QuestMasterUtilityKind kind);
  static QuestMasterRank rankOf(const QuestMasterEntry& master, const HeadlessActor& player);
  // "not_offered", "not_at_quest_master", "rank_required", or none.
  static std::optional<std::string> rejectionFor(const HeadlessDungeonState& world, const HeadlessActor& player,
                                                 const QuestMasterEntry& master, QuestMasterUtilityKind kind);
  static std::string rejectMessage(const std::string& code, const std::string& name = "");

  static SimEvents apply(const QuestMasterUtilityIntent& intent, HeadlessDungeonState& world,
                         std::optional<int64_t> accountGambleRolls = std::nullopt);

  static std::vector<std::string> senseMarks(const QuestMasterEntry& master,
                                             const std::function<bool(const std::string&)>& flagSet);
  static std::vector<std::string> whisperLines(const HeadlessDungeonState& world, const QuestMasterEntry& master);

  static bool actorMayUse(const HeadlessDungeonState& world, const HeadlessActor& player);
  static bool supplyAllows(const HeadlessDungeonState& world, const HeadlessActor& player,
                           const std::vector<int64_t>& itemClassIds);
  // What a supply master may hand out through the shop: nothing yet, so its
  // shop lists no offer the purchase would refuse.
  static const std::vector<int64_t>& supplyList();
  // None when the trade is no exchange.
  static std::optional<QuestMasterExchangeGate> exchangeGate(const HeadlessDungeonState& world,
                                                             const HeadlessActor& player, const NpcTrade& trade,
                                                             int64_t utcMs);
  static bool atCacheMaster(const HeadlessActor& player, int64_t floorId, int64_t x, int64_t y);
  static bool cacheAllowed(const HeadlessActor& player, int64_t floorId, int64_t x, int64_t y);
};

}  // namespace vorthune
