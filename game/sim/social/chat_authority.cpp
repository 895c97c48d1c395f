/*
 * Takes a chat intent through a fixed chain of checks against a world it only reads, and builds
 * the resulting events. The chain runs from channel and size over cleaning to the sender, the
 * guild and the addressee, and the first failing step ends it. The word filter comes last, so the
 * earlier checks see the words as typed and listeners get the masked ones. visibleToListener, the
 * rule for recipients, also decides here whether a say or yell went unheard. Nothing is kept
 * between calls.
 */
#include "sim/social/chat_authority.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/codec/wire_text.h"
#include "sim/protocol/event_social.h"
#include "sim/social/chat_text.h"
#include "sim/social/content_filter.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {


bool isChannel(std::string_view c) { return c == "say" || c == "yell" || c == "whisper" || c == "guild"; }

// A slash word that no command rule took: refused rather than shown to
// everyone around as chat (a mistyped admin line would leak its arguments).
bool isCommandWord(std::string_view text) {
  // "/tepelort 5" is refused, while a lone "/", "/ hello" and "//" pass as ordinary chat.
  return text.size() > 1 && text.front() == '/' && text[1] != ' ' && text[1] != '/';
}

// A tile is 16 pixels and halves round away from zero: 23 pixels give 1.44 and so tile 1, 24 give
// 1.5 and so tile 2.
int64_t roundedTile(double pixels) { return static_cast<int64_t>(std::round(pixels / 16.0)); }

}  // namespace

SimEvents ChatAuthority::refusal(const std::string& actorId, std::string reason) {
  ChatRejectedEvent e;
  e.actorId = actorId;
  e.reason = std::move(reason);
  return {makeEvent(std::move(e))};
}

SimEvents ChatAuthority::apply(const ChatIntent& intent, const HeadlessDungeonState& world) {
  return apply(intent, world, ContentFilter::shared());
}

SimEvents ChatAuthority::apply(const ChatIntent& intent, const HeadlessDungeonState& world,
                               const ContentFilter& filter) {
  // " Say " becomes "say". The later comparisons are exact and the event carries this form, so it
  // has to be settled first.
  const std::string channel = chat_text::lowerAscii(codec::trimWhiteSpace(intent.channel));
  if (!isChannel(channel)) return ChatAuthority::refusal(intent.actorId, "invalid_channel");
  // Bounded before any work on the text.
  if (intent.text.size() > kMaxIntentBytes) return ChatAuthority::refusal(intent.actorId, "too_long");
  // Cleaning goes before trimming: control characters at the ends become spaces that the trim can
  // take off, and a line of nothing but zero-width characters ends up empty and is refused.
  const std::string cleaned = chat_text::clean(intent.text);
  std::string text(codec::trimWhiteSpace(cleaned));
  if (text.empty()) return ChatAuthority::refusal(intent.actorId, "empty");
  if (chat_text::utf16Length(text) > kMaxTextUnits) return ChatAuthority::refusal(intent.actorId, "too_long");
  const HeadlessActor* sender = world.actorState(intent.actorId);
  // The checks above need no world, so a bad channel or an overlong text is refused even for a
  // sender who is not in it.
  if (!sender) return {};
  if (isCommandWord(text)) return ChatAuthority::refusal(intent.actorId, "unknown_command");
  if (channel == "guild" && (!sender->guildId || sender->guildId->empty())) {
    return ChatAuthority::refusal(intent.actorId, "not_in_guild");
  }
  std::optional<std::string> toActorId, toName;
  if (channel == "whisper") {
    const std::string target(codec::trimWhiteSpace(chat_text::clean(intent.whisperTarget.value_or(""))));
    if (target.empty()) return ChatAuthority::refusal(intent.actorId, "empty");
    // The lookup skips the sender, so whispering to one's own name gives "unknown_player" unless
    // another actor bears the same name.
    const HeadlessActor* to = resolveActorByName(intent.actorId, target, world);
    if (!to) return ChatAuthority::refusal(intent.actorId, "unknown_player");
    toActorId = to->id;
    toName = to->name;
  }
  ChatEvent e;
  e.actorId = intent.actorId;
  e.channel = channel;
  const std::string senderName = chat_text::clean(sender->name);
  e.fromName = codec::trimWhiteSpace(senderName).empty() ? "Adventurer" : senderName;
  // Masking replaces byte for byte, so the length checked above still holds for the text that is
  // sent.
  e.text = filter.mask(std::move(text));
  e.floorId = sender->floorId;
  e.x = sender->worldX;
  e.y = sender->worldY;
  e.toActorId = std::move(toActorId);
  e.toName = std::move(toName);
  // Must be worked out before the next line, which moves the event's contents away.
  const bool unheard = (channel == "say" || channel == "yell") && !heardByAnyone(e, world);
  SimEvents out{makeEvent(std::move(e))};
  // The line still goes out (the bubble shows); the sender learns it fell on
  // no ears rather than waiting for an answer.
  if (unheard) out.push_back(refusal(intent.actorId, "nobody_heard").front());
  return out;
}

bool ChatAuthority::heardByAnyone(const ChatEvent& line, const HeadlessDungeonState& world) {
  for (auto&& [id, actor] : world.actors)
    if (visibleToListener(line.channel, line.entityBubbleKey, line.actorId, line.floorId, id, actor.floorId, line.x,
                          line.y, actor.worldX, actor.worldY, line.toActorId))
      return true;
  return false;
}

bool ChatAuthority::visibleToListener(std::string_view channel, const std::optional<std::string>& entityBubbleKey,
                                      std::string_view senderId, int64_t senderFloorId, std::string_view listenerId,
                                      int64_t listenerFloorId, double senderX, double senderY, double listenerX,
                                      double listenerY, const std::optional<std::string>& toActorId) {
  // Comes before the channel rules, so speakers never count as hearers of their own line;
  // heardByAnyone relies on this, as it walks all actors including the speaker.
  if (senderId == listenerId) return false;
  if (channel == "whisper") return toActorId && *toActorId == listenerId;
  // Whisper and guild are answered before floor and distance are looked at, so neither limits
  // them.
  if (channel == "guild") return true;
  if (senderFloorId != listenerFloorId) return false;
  // A line with a bubble key reaches the whole floor, whatever the distance.
  if (entityBubbleKey) return true;
  const int64_t d = tileDistance(senderX, senderY, listenerX, listenerY);
  if (channel == "say") return d <= kSayTiles;
  if (channel == "yell") return d <= kYellTiles;
  return true;
}

const HeadlessActor* ChatAuthority::resolveActorByName(const std::string& senderId, std::string_view name,
                                                       const HeadlessDungeonState& world) {
  const std::string wanted = chat_text::lowerAscii(name);
  for (auto&& [id, actor] : world.actors) {
    if (!senderId.empty() && id == senderId) continue;
    // Lower-casing ASCII keeps the byte length, so names of another size cannot match and are
    // passed over without making a copy.
    if (actor.name.size() == wanted.size() && chat_text::lowerAscii(actor.name) == wanted) return &actor;
  }
  return nullptr;
}

HeadlessActor* ChatAuthority::resolveActorByName(const std::string& senderId, std::string_view name,
                                                 HeadlessDungeonState& world) {
  // The cast on the argument picks the const overload; without it this function would call itself
  // without end. Dropping const from the result is allowed because the caller's world is not
  // const.
  return const_cast<HeadlessActor*>(
      resolveActorByName(senderId, name, static_cast<const HeadlessDungeonState&>(world)));
}

int64_t ChatAuthority::tileDistance(double ax, double ay, double bx, double by) {
  // Each position is rounded before subtracting, so 7 and 8 pixels lie one tile apart (0 and 1),
  // while 8 and 23 share tile 1. The larger axis counts: 4 tiles across and 4 down is distance 4,
  // still within a say.
  const int64_t dx = roundedTile(ax) - roundedTile(bx), dy = roundedTile(ay) - roundedTile(by);
  return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
}

}  // namespace vorthune
