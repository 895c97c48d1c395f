/*
 * Keeps the player's view of guilds in step with the simulation and words its answers. The request
 * methods build an intent and pass it to submit(), which stamps the id and the actor; apart from a
 * roster placeholder and a cleared invite, the shown state waits for an event. applyGuildEvent()
 * picks the apply method by the event's kind, and that method stores what the event brings and may
 * return a line to show. Events with a recipient are dropped unless it is the local actor, while
 * tag events have none and are applied as they come.
 */
#include "components/ui/guild/guild_state.h"

#include <chrono>

#include "components/game/creatures/nameplate_guild_tags.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/social_intent_ports.h"
#include "core/ascii_text.h"
#include "sim/protocol/intent_social.h"
#include "sim/social/guild_rules.h"
#include "utils/currency_format.h"

namespace vorthune {

namespace {

// Fills every "{key}" of the text in turn.
std::string guildFilled(std::string text, std::initializer_list<std::pair<const char*, std::string>> values) {
  // Each pair replaces the first occurrence of its mark, so a text should name a key once. A key
  // the text does not contain changes nothing.
  for (const auto& [key, value] : values) {
    const std::string mark = std::string("{") + key + "}";
    if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
  }
  return text;
}

// The result points into g.members and is valid only as long as that vector is left alone.
const GuildMemberView* memberOf(const GuildView& g, const std::string& characterId) {
  for (const GuildMemberView& m : g.members)
    if (m.characterId == characterId) return &m;
  return nullptr;
}

}  // namespace

int64_t GuildState::nowMicros() const {
  if (clockMicros) return clockMicros();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<std::string> GuildState::localCharacterId() const {
  const std::string id = socialIntentPorts().actorId();
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test: "chr-42" gives "42", "local" gives none.
  if (id.rfind("chr-", 0) != 0) return std::nullopt;
  return id.substr(4);
}

// The pointer reaches into the stored guild, so the next applyState() or reset() invalidates it.
// Use it at once and don't keep it. Null means no guild, no character id, or a roster without this
// character.
const GuildMemberView* GuildState::me() const {
  const auto characterId = localCharacterId();
  if (!guild || !characterId) return nullptr;
  return memberOf(*guild, *characterId);
}

std::optional<GuildRole> GuildState::myRole() const {
  const GuildMemberView* m = me();
  return m ? std::optional<GuildRole>(m->role) : std::nullopt;
}

bool GuildState::holdsIsle() const {
  // Both sides go to the rule as optionals: no guild gives none for the first, and an isle that is
  // unheld or not yet loaded gives none for the second.
  const std::optional<std::string> mine = guild ? std::optional<std::string>(guild->id) : std::nullopt;
  const std::optional<std::string> holder =
      isle && isle->holder ? std::optional<std::string>(isle->holder->guildId) : std::nullopt;
  return GuildIsleRules::mayEnter(mine, holder);
}

std::vector<GuildSummary> GuildState::rankedGuildList() const {
  // A list that has not loaded looks the same as an empty one here; callers that must tell them
  // apart look at guildList itself.
  if (!guildList) return {};
  if (!listHolderId) return *guildList;
  std::vector<GuildSummary> out;
  out.reserve(guildList->size());
  // Two passes over the list keep its order on both sides: a, b, c with holder c becomes c, a, b.
  // A holder that is not in the list adds nothing in the first pass, and the order stays as it
  // was.
  for (const GuildSummary& s : *guildList)
    if (s.id == *listHolderId) out.push_back(s);
  for (const GuildSummary& s : *guildList)
    if (s.id != *listHolderId) out.push_back(s);
  return out;
}

// ---------------------------------------------------------------- requests

void GuildState::submit(const std::shared_ptr<GuildIntent>& intent) {
  const SocialIntentPorts& ports = socialIntentPorts();
  // Leaving here drops the intent for good, since nothing is queued, and requestCounter does not
  // move.
  if (!ports.runtime) return;  // no world yet
  // The counter keeps two ids of one microsecond apart.
  intent->requestId = "g-" + std::to_string(nowMicros()) + "-" + std::to_string(requestCounter++);
  // The actor is filled in at sending time, so the request methods don't set it themselves.
  intent->actorId = ports.actorId();
  ports.send(intent);
}

void GuildState::requestState() { submit(std::make_shared<RequestGuildStateIntent>()); }
void GuildState::requestList() { submit(std::make_shared<RequestGuildListIntent>()); }
void GuildState::requestIsle() { submit(std::make_shared<RequestGuildIsleIntent>()); }

void GuildState::requestRoster(const std::string& guildId) {
  // The placeholder goes in only when the guild has no entry. A roster that is already loaded
  // stays on view while the new request is under way, and the intent is sent in both cases.
  if (!rosters.count(guildId)) {
    rosters.emplace(guildId, std::nullopt);  // shown as loading
    notifyListeners();
  }
  auto i = std::make_shared<RequestGuildRosterIntent>();
  i->guildId = guildId;
  submit(i);
}

void GuildState::found(const std::string& name, const std::string& tag) {
  auto i = std::make_shared<FoundGuildIntent>();
  i->name = name;
  i->tag = tag;
  submit(i);
}

// Invites by typed name through targetName, where invitePlayer() uses targetActorId. A name of
// nothing but blanks sends no intent.
void GuildState::inviteByName(const std::string& name) {
  const std::string trimmed = std::string(ascii_text::trimBlanks(name));
  if (trimmed.empty()) return;
  auto i = std::make_shared<InviteGuildIntent>();
  i->targetName = trimmed;
  submit(i);
}

void GuildState::invitePlayer(const std::string& actorId) {
  auto i = std::make_shared<InviteGuildIntent>();
  // An empty id still sends the invite, only without a target actor set.
  if (!actorId.empty()) i->targetActorId = actorId;
  submit(i);
}

void GuildState::respondInvite(bool accept) {
  // The invite goes away before the server answers, so the prompt closes at once. A later
  // rejection gives its text but does not bring the invite back.
  pendingInvite.reset();
  notifyListeners();
  auto i = std::make_shared<RespondGuildInviteIntent>();
  i->accept = accept;
  submit(i);
}

void GuildState::kick(const std::string& characterId) {
  auto i = std::make_shared<KickGuildMemberIntent>();
  i->targetCharacterId = characterId;
  submit(i);
}

void GuildState::transferLeader(const std::string& characterId) {
  auto i = std::make_shared<TransferGuildLeaderIntent>();
  i->targetCharacterId = characterId;
  submit(i);
}

void GuildState::setRole(const std::string& characterId, GuildRole role) {
  auto i = std::make_shared<SetGuildRoleIntent>();
  i->targetCharacterId = characterId;
  // The role travels as its name, not as the enum's number.
  i->role = std::string(guildRoleName(role));
  submit(i);
}

void GuildState::leave() { submit(std::make_shared<LeaveGuildIntent>()); }
void GuildState::disband() { submit(std::make_shared<DisbandGuildIntent>()); }

void GuildState::setTag(const std::string& tag) {
  auto i = std::make_shared<SetGuildTagIntent>();
  i->tag = tag;
  submit(i);
}

// Sends the price worked out from the slot count the client knows, so that the purchase is tied to
// the price the player saw; "price_changed" in rejectMessage() is the text for a mismatch. Without
// a guild, or when the rules give no next price, nothing is sent.
void GuildState::buySlot() {
  if (!guild) return;
  const std::optional<int64_t> cost = GuildRules::nextSlotCost(guild->memberSlots);
  if (!cost) return;
  auto i = std::make_shared<BuyGuildSlotIntent>();
  i->expectedCost = *cost;
  submit(i);
}

void GuildState::bidIsle(int64_t amount) {
  auto i = std::make_shared<BidGuildIsleIntent>();
  i->amount = amount;
  // The bid names the week of the auction state on view, which can differ from the clock's week
  // around a changeover. The clock is used only while no isle state has arrived.
  i->week = isle ? isle->week : GuildIsleRules::weekOf(nowMicros());
  submit(i);
}

// ---------------------------------------------------------------- events

std::optional<std::string> GuildState::applyState(const GuildStateEvent& e) {
  if (!socialIntentPorts().isLocal(e.actorId)) return std::nullopt;
  // The old guild is taken out before it is overwritten, so that its name is still at hand when
  // the event brings no guild. The moved-from member must not be read until the next line assigns
  // it.
  const std::optional<GuildView> previous = std::move(guild);
  guild = e.guild;
  // A guild state for this player means guilds are served here, so an earlier "online_only"
  // refusal no longer holds.
  onlineOnly = false;
  // Being in a guild settles an open invitation; an event without a guild leaves it pending.
  if (e.guild) pendingInvite.reset();
  notifyListeners();
  const std::string name = e.guild ? e.guild->name : previous ? previous->name : "";
  // The reason only chooses the text. The state above is already stored, so an unknown reason
  // still updates the panel and merely shows no line.
  const std::string& r = e.reason;
  if (r == "founded") return guildFilled("You founded the guild {guild}.", {{"guild", name}});
  if (r == "joined") return guildFilled("You joined the guild {guild}.", {{"guild", name}});
  if (r == "left") return "You left the guild.";
  if (r == "kicked") {
    // With a guild, another member was removed: the roster says it.
    if (e.guild) return std::nullopt;
    return "You were removed from the guild.";
  }
  if (r == "disbanded") return "The guild was disbanded.";
  if (r == "slot_bought")
    return guildFilled("The guild now has {slots} member slots.",
                  {{"slots", std::to_string(e.guild ? e.guild->memberSlots : 0)}});
  if (r == "invite_sent") return "Guild invite sent.";
  if (r == "tag_changed") return guildFilled("The guild tag is now [{tag}].", {{"tag", e.guild ? e.guild->tag : ""}});
  if (r == "declined") return "Guild invite declined.";
  return std::nullopt;
}

std::optional<std::string> GuildState::applyIsle(const GuildIsleStateEvent& e) {
  if (!socialIntentPorts().isLocal(e.actorId)) return std::nullopt;
  // The previous state is needed twice below: for the week's known gold and to notice a change of
  // holder.
  const std::optional<GuildIsleState> old = std::move(isle);
  GuildIsleState next = e.isle;
  // A negative figure means "not told": keep the week's known one.
  if (next.guildGold < 0) next.guildGold = old && old->week == next.week ? old->guildGold : 0;
  isle = next;
  notifyListeners();
  // The player's own bid is answered first, so a change of holder in the same event is stored but
  // not announced.
  if (e.reason == "bid") return guildFilled("You gave {gold} gold for Crown Isle.", {{"gold", formatExactCurrency(e.goldSpent)}});
  if (!old || !next.holder) return std::nullopt;  // the first state after start names nobody
  // Repeated states with the same holder stay silent. An isle that had no holder before falls
  // through and is announced.
  if (old->holder && old->holder->guildId == next.holder->guildId) return std::nullopt;
  if (guild && next.holder->guildId == guild->id) return "Your guild holds Crown Isle this week.";
  return guildFilled("[{tag}] {guild} holds Crown Isle this week.",
                {{"tag", next.holder->tag}, {"guild", next.holder->name}});
}

std::optional<std::string> GuildState::applyInvite(const GuildInviteReceivedEvent& e) {
  if (!socialIntentPorts().isLocal(e.toActorId)) return std::nullopt;
  // Only one invitation is held: a newer one replaces the one still waiting.
  pendingInvite = PendingGuildInvite{e.fromName, e.guildName, e.guildTag};
  notifyListeners();
  return guildFilled("{name} invited you to the guild {guild}. Open Social, then Guild, to answer.",
                {{"name", e.fromName}, {"guild", "[" + e.guildTag + "] " + e.guildName}});
}

void GuildState::applyTags(const GuildTagsEvent& e) {
  // With replace set the event is the whole picture and old tags go first; otherwise it is a
  // change on top of them. An empty tag removes its actor: {a: "AB"} with a change of {a: "", b:
  // "CD"} leaves {b: "CD"}.
  if (e.replace) tags.clear();
  for (const auto& [actorId, tag] : e.tags) {
    if (tag.empty())
      tags.erase(actorId);
    else
      tags[actorId] = tag;
  }
  notifyListeners();
}

void GuildState::applyRoster(const GuildRosterEvent& e) {
  if (!socialIntentPorts().isLocal(e.actorId)) return;
  // Storing the answer ends the loading state. Erasing the entry instead lets a later
  // requestRoster() show the guild as loading again.
  if (e.guild)
    rosters[e.guildId] = e.guild;
  else
    rosters.erase(e.guildId);  // the guild is gone
  notifyListeners();
}

void GuildState::applyList(const GuildListEvent& e) {
  if (!socialIntentPorts().isLocal(e.actorId)) return;
  // The list and its holder are replaced together, so rankedGuildList() never orders a new list by
  // the holder of an older answer.
  guildList = e.guilds;
  listHolderId = e.holderGuildId;
  notifyListeners();
}

std::optional<std::string> GuildState::applyRejected(const GuildRejectedEvent& e) {
  if (!socialIntentPorts().isLocal(e.actorId)) return std::nullopt;
  // This refusal is remembered as well as shown. It stays set until applyState() or reset() clears
  // it; other refusals change no state.
  if (e.reason == "online_only") {
    onlineOnly = true;
    notifyListeners();
  }
  return rejectMessage(e.reason);
}

// Turns a refusal code into the line to show. Codes with fixed wording sit in a table built on the
// first call; a code found nowhere gets the general text, so a new code needs an entry to be
// explained to the player.
std::string GuildState::rejectMessage(const std::string& code) {
  static const std::map<std::string, std::string, std::less<>> texts = {
      {"online_only", "Guilds are available on online worlds."},
      {"account_required", "Sign in to an online world to use guilds."},
      {"invalid_name", "Guild names use 3 to 20 letters and single spaces, at most 4 words."},
      {"invalid_tag", "Guild tags use 2 to 4 letters or digits."},
      {"name_taken", "That guild name is taken."},
      {"tag_taken", "That guild tag is taken."},
      {"already_in_guild", "You are already in a guild."},
      {"not_in_guild", "You are not in a guild."},
      {"not_allowed", "Your guild rank does not allow that."},
      {"guild_full", "The guild has no free member slot."},
      {"max_slots", "The guild has the most member slots it can have."},
      {"insufficient_gold", "You do not have enough gold."},
      {"price_changed", "The price changed. Check it and try again."},
      {"last_member", "You are the last member. Disband the guild instead of leaving."},
      {"leader_must_transfer", "Hand leadership to another member before you leave, or disband the guild."},
      {"unknown_member", "That player is not in your guild."},
      {"unknown_player", "Player not found on this world."},
      {"target_in_guild", "That player is already in a guild."},
      {"no_invite", "No guild invite pending."},
      {"invite_expired", "That guild invite expired."},
      {"invite_stale", "That guild invite is no longer valid."},
      {"guild_not_found", "That guild no longer exists."},
      {"account_service_unavailable", "The guild service is not answering. Try again in a moment."},
      {"same_tag", "That is already your guild tag."},
      {"isle_week_ended", "That week of the Crown Isle auction ended. Check the new one."},
      {"isle_access_ended", "Your guild no longer holds Crown Isle. The ship took you back to Vyre Watch."},
  };
  // Kept out of the table because its text carries the minimum bid, which is filled in from the
  // rules.
  if (code == "isle_bid_too_small")
    return guildFilled("Give at least {gold} gold.", {{"gold", formatExactCurrency(GuildIsleRules::kMinBid)}});
  const auto it = texts.find(code);
  return it != texts.end() ? it->second : "Guild request failed. Try again.";
}

std::optional<std::string> GuildState::tagFor(const std::string& actorId) const {
  // The player's own tag comes from the guild state and not from the tags map, so it follows
  // applyState() without waiting for a tag event.
  if (socialIntentPorts().isLocal(actorId)) return guild ? std::optional<std::string>(guild->tag) : std::nullopt;
  const auto it = tags.find(actorId);
  return it != tags.end() && !it->second.empty() ? std::optional<std::string>(it->second) : std::nullopt;
}

// Forgets what the server told and then tells the listeners. requestCounter and clockMicros are
// kept, so request ids go on counting from where they were.
void GuildState::reset() {
  guild.reset();
  pendingInvite.reset();
  isle.reset();
  guildList.reset();
  listHolderId.reset();
  onlineOnly = false;
  rosters.clear();
  tags.clear();
  notifyListeners();
}

GuildState& guildState() {
  // The static is the slot, not the state: the state is asked of it on each call.
  static const WorldStateSlot<GuildState> slot;
  return slot.get();
}

std::optional<std::string> peerGuildTag(const std::string& actorId) { return guildState().tagFor(actorId); }

// An empty tag counts as no tag, so callers need not test for it.
std::optional<std::string> ownGuildTag() {
  const GuildState& g = guildState();
  return g.guild && !g.guild->tag.empty() ? std::optional<std::string>(g.guild->tag) : std::nullopt;
}

std::optional<std::string> applyGuildEvent(const SimEvent& ev) {
  GuildState& g = guildState();
  // The kind is checked before each static_cast, which does no check of its own. A new guild event
  // needs its own case here, or it falls to the default and is dropped without a word.
  switch (ev.kind()) {
    case GuildStateEvent::kKind: return g.applyState(static_cast<const GuildStateEvent&>(ev));
    case GuildIsleStateEvent::kKind: return g.applyIsle(static_cast<const GuildIsleStateEvent&>(ev));
    case GuildInviteReceivedEvent::kKind: return g.applyInvite(static_cast<const GuildInviteReceivedEvent&>(ev));
    case GuildRejectedEvent::kKind: return g.applyRejected(static_cast<const GuildRejectedEvent&>(ev));
    case GuildTagsEvent::kKind: g.applyTags(static_cast<const GuildTagsEvent&>(ev)); return std::nullopt;
    case GuildRosterEvent::kKind: g.applyRoster(static_cast<const GuildRosterEvent&>(ev)); return std::nullopt;
    case GuildListEvent::kKind: g.applyList(static_cast<const GuildListEvent&>(ev)); return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace vorthune
