#pragma once
// Player chat in the simulation: the channel, the length, the addressee and
// the word filter decide one event, a chat line for its listeners or a
// refusal for its sender. Whether a line reaches a listener is
// `visibleToListener`, asked per recipient by the server and by each client.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/protocol/event.h"
#include "sim/protocol/intent_social.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
class ContentFilter;
struct ChatEvent;
using SimEvents = std::vector<SimEventPtr>;

struct ChatAuthority {
  // Longest intent text read at all, in bytes before any trimming.
  static constexpr size_t kMaxIntentBytes = 1024;
  // Longest message after cleaning and trimming, in UTF-16 units.
  static constexpr size_t kMaxTextUnits = 255;
  static constexpr int64_t kSayTiles = 4;
  static constexpr int64_t kYellTiles = 12;

  // No events (sender not in the world), one `ChatEvent` or one
  // `ChatRejectedEvent`; a say or yell that reaches no other actor comes
  // with a "nobody_heard" refusal for its sender. Changes nothing.
  static SimEvents apply(const ChatIntent& intent, const HeadlessDungeonState& world);
  // One "chat_rejected" for the actor: how chat and chat commands refuse.
  static SimEvents refusal(const std::string& actorId, std::string reason);
  static SimEvents apply(const ChatIntent& intent, const HeadlessDungeonState& world, const ContentFilter& filter);

  static bool visibleToListener(std::string_view channel, const std::optional<std::string>& entityBubbleKey,
                                std::string_view senderId, int64_t senderFloorId, std::string_view listenerId,
                                int64_t listenerFloorId, double senderX, double senderY, double listenerX,
                                double listenerY, const std::optional<std::string>& toActorId);

  // Whether any actor of the world other than the speaker gets the line.
  static bool heardByAnyone(const ChatEvent& line, const HeadlessDungeonState& world);

  // The first actor in the world's order, other than the sender, whose name
  // equals the given one ignoring ASCII case. An empty sender id skips none.
  static const HeadlessActor* resolveActorByName(const std::string& senderId, std::string_view name,
                                                 const HeadlessDungeonState& world);
  static HeadlessActor* resolveActorByName(const std::string& senderId, std::string_view name,
                                           HeadlessDungeonState& world);

  // Chebyshev distance between the rounded tiles of two pixel positions.
  static int64_t tileDistance(double ax, double ay, double bx, double by);
};

}  // namespace vorthune
