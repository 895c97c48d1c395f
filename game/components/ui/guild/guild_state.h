#pragma once
// The client's knowledge of guilds: the player's own guild and roster, a
// pending invitation, other players' tags, the Crown Isle auction, the guild
// list and the rosters opened from it. It decides nothing: every request is
// a guild intent, and the state changes only when the server's guild events
// come back through the bridge (`applyGuildEvent`).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event_social.h"
#include "sim/protocol/intent.h"
#include "sim/protocol/intent_records.h"
#include "utils/change_notifier.h"

namespace vorthune {

class SimEvent;

struct PendingGuildInvite {
  std::string fromName, guildName, guildTag;
  bool operator==(const PendingGuildInvite&) const = default;
};

class GuildState : public ChangeNotifier {
 public:
  std::optional<GuildView> guild;
  std::optional<PendingGuildInvite> pendingInvite;
  bool onlineOnly = false;
  std::map<std::string, std::string> tags;  // other players' actor ids to their tags
  std::optional<GuildIsleState> isle;
  std::optional<std::vector<GuildSummary>> guildList;  // none: not loaded yet
  std::optional<std::string> listHolderId;
  std::map<std::string, std::optional<GuildView>> rosters;  // none: asked, not answered
  int64_t requestCounter = 0;
  // Microseconds since the epoch, for request ids and the auction week
  // (tests set their own).
  std::function<int64_t()> clockMicros;

  // The local actor id without "chr-"; none for the placeholder "local".
  std::optional<std::string> localCharacterId() const;
  const GuildMemberView* me() const;
  std::optional<GuildRole> myRole() const;
  bool holdsIsle() const;
  // The isle holder first, then the rest, each in list order.
  std::vector<GuildSummary> rankedGuildList() const;

  // ---- requests: one guild intent each
  void requestState();
  void requestList();
  void requestIsle();
  void requestRoster(const std::string& guildId);
  void found(const std::string& name, const std::string& tag);
  void inviteByName(const std::string& name);
  void invitePlayer(const std::string& actorId);
  void respondInvite(bool accept);
  void kick(const std::string& characterId);
  void transferLeader(const std::string& characterId);
  void setRole(const std::string& characterId, GuildRole role);
  void leave();
  void disband();
  void setTag(const std::string& tag);
  void buySlot();
  void bidIsle(int64_t amount);

  // ---- the server's answers; each gives the text to show, if any
  std::optional<std::string> applyState(const GuildStateEvent& e);
  std::optional<std::string> applyIsle(const GuildIsleStateEvent& e);
  std::optional<std::string> applyInvite(const GuildInviteReceivedEvent& e);
  void applyTags(const GuildTagsEvent& e);
  void applyRoster(const GuildRosterEvent& e);
  void applyList(const GuildListEvent& e);
  std::optional<std::string> applyRejected(const GuildRejectedEvent& e);
  static std::string rejectMessage(const std::string& code);

  std::optional<std::string> tagFor(const std::string& actorId) const;
  void reset();

  int64_t nowMicros() const;

 private:
  // Numbers the intent and sends it; before the world loads nothing happens.
  void submit(const std::shared_ptr<GuildIntent>& intent);
};
GuildState& guildState();

// Hands a guild event to the guild state; the text to show, if any. Other
// events give none.
std::optional<std::string> applyGuildEvent(const SimEvent& ev);

}  // namespace vorthune
