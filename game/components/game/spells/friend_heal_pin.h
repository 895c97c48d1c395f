#pragma once
// The party member friend healing always aims at, while pinned. One for the
// whole run; the party panel toggles it and the party state keeps it to the
// current members.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/notifier.h"

namespace vorthune {

class FriendHealPin : public engine::ui::ChangeNotifier {
 public:
  static constexpr const char* kPinLabel = "Auto Friend Healing on this member";
  static constexpr const char* kUnpinLabel = "Stop auto Friend Healing on this member";

  const std::optional<std::string>& pinnedActorId() const { return _pinned; }
  // An empty id does nothing; the pinned id unpins; any other pins it.
  void toggle(const std::string& actorId);
  // Unpins when the pinned member is no longer among these.
  void retainMembers(const std::vector<std::string>& memberActorIds);
  void unpin();

 private:
  std::optional<std::string> _pinned;
};

FriendHealPin& friendHealPin();

}  // namespace vorthune
