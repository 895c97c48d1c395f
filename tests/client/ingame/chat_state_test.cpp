#include <gtest/gtest.h>

#include "components/ui/chat/chat_safety.h"
#include "chat_world_fake.h"
#include "components/ui/chat/chat_state.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/intent_social.h"
#include "client/ingame/chat_safety_fake.h"

using namespace vorthune;

namespace chat_state_test {

// A chat with a world that takes intents, connected unless a test says not;
// the local player "me" stands at 0,0 on floor 1.
struct ChatFixture : ::testing::Test {
  engine::VirtualExecutor ex;
  ChatState chat;
  std::vector<ChatIntent> sent;
  chattest::FakeChatWorld world;
  // A remote world: every line goes out through the session.
  ClientRuntime runtime{nullptr, nullptr,
                        [this](const SimIntentPtr& i) { sent.push_back(static_cast<const ChatIntent&>(*i)); }, nullptr,
                        [] { return true; }};
  double bubbleNow = 0;
  ChatFixture() {
    chat.clockMs = [] { return int64_t(1'000); };
    chat.bubbles().clock = [this] { return bubbleNow; };
    world.online = true;
    world.actor = "me";
    world.me = ChatSenderContext{"Me", 1, 0, 0};
    chat.ports = {&runtime, &world};
  }
  std::string lastSystem() const {
    auto lines = chat.systemLines();
    return lines.empty() ? "" : lines.back();
  }
  ChatEvent from(const std::string& actor, const std::string& name, const std::string& channel, const std::string& text) {
    ChatEvent e;
    e.actorId = actor;
    e.fromName = name;
    e.channel = channel;
    e.text = text;
    e.floorId = 1;
    e.x = 16;
    if (channel == "whisper") e.toActorId = "me";
    return e;
  }
};

TEST_F(ChatFixture, TheLogKeepsThreeHundredLines) {
  for (int i = 0; i < 301; ++i) chat.addSystem("line " + std::to_string(i));
  ASSERT_EQ(chat.messages().size(), 300u);
  EXPECT_EQ(chat.messages().front().text, "line 1");  // the first one dropped
  EXPECT_EQ(chat.messages().back().text, "line 300");
}

TEST_F(ChatFixture, WhispersFindTheirAddresseeByKnownNames) {
  struct Case {
    std::vector<std::string> known;
    std::string rest, name, message;
  };
  const Case cases[] = {
      {{"Anna Lee"}, "anna lee hello", "Anna Lee", "hello"},
      {{}, "anna lee hello", "anna", "lee hello"},
      {{"Ann", "Anna"}, "Anna hi there", "Anna", "hi there"},  // the longest key wins
      {{"Anna Lee"}, "\"Bo Ek\" hey", "Bo Ek", "hey"},         // quoted: taken whole
      {{}, "Ann", "Ann", ""},
      {{"anna lee", "ANNA LEE"}, "anna lee yo", "ANNA LEE", "yo"},  // the later spelling
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChatState::splitWhisperRest(c.rest, c.known), std::make_pair(c.name, c.message)) << c.rest;
  }
  world.roster = {"Anna Lee"};
  chat.sendRaw("/w anna lee hello");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].channel, "whisper");
  EXPECT_EQ(sent[0].whisperTarget, "Anna Lee");
  EXPECT_EQ(sent[0].text, "hello");
  EXPECT_EQ(chat.activePrivateDisplayName(), "Anna Lee");  // the tab opened and selected
  chat.sendRaw("and again");  // a plain line in a private chat is whispered there
  EXPECT_EQ(sent.back().whisperTarget, "Anna Lee");
  chat.sendRaw("/y loud");  // a yell stays a yell
  EXPECT_EQ(sent.back().channel, "yell");
  EXPECT_EQ(chat.bubbles().aliveBubble("local")->text, "loud");
}

TEST_F(ChatFixture, LocalRefusalsSendNothing) {
  struct Case {
    std::string line;
    bool connected;
    std::string system;
  };
  const Case cases[] = {
      {"/w Ann", true, "Whisper usage: /w PlayerName message"},
      {"/w Ann " + std::string(256, 'x'), true, "Message too long (max 255 characters)."},
      {std::string(256, 'x'), true, "Message too long (max 255 characters)."},
      {"/g hi", false, "Guilds are available on online worlds."},
      {"/g hi", true, "You are not in a guild."},
      {"/w Ann hi", false, "Player \"Ann\" not found."},
  };
  for (const Case& c : cases) {
    world.online = c.connected;
    chat.sendRaw(c.line);
    EXPECT_EQ(lastSystem(), c.system) << c.line;
  }
  EXPECT_TRUE(sent.empty());
  chat.sendRaw("   ");
  EXPECT_EQ(chat.messages().size(), std::size(cases));  // blank: nothing at all
  chat.sendRaw(std::string(255, 'x'));  // the limit itself passes
  EXPECT_EQ(sent.size(), 1u);
  world.blocked = {"Troll"};
  world.online = true;  // unconnected, any whisper is "not found" before the block check
  chat.sendRaw("/w Troll hi");
  EXPECT_EQ(lastSystem(), "You have blocked that player.");
  chat.ports.runtime = nullptr;  // no world loaded
  chat.sendRaw("/levelup 3");
  EXPECT_EQ(lastSystem(), "Enter the world first, then try again.");
}

TEST_F(ChatFixture, PrefixesNeedTheirSpaceAndPartyCommandsAreTaken) {
  EXPECT_EQ(chat.parseInput(" SAY "), (ChatSendInput{ChatChannelType::say, "SAY", std::nullopt}));
  EXPECT_EQ(chat.parseInput("/y"), (ChatSendInput{ChatChannelType::say, "/y", std::nullopt}));
  EXPECT_EQ(chat.parseInput("/Y hi"), (ChatSendInput{ChatChannelType::say, "/Y hi", std::nullopt}));
  EXPECT_EQ(chat.parseInput("/guild  hi "), (ChatSendInput{ChatChannelType::guild, "hi", std::nullopt}));
  chat.sendRaw("/P INVITE Ann Lee");
  ASSERT_EQ(world.party.size(), 1u);
  EXPECT_EQ(world.party[0], (PartyChatCommand{PartyChatCommandKind::invite, "Ann Lee"}));
  EXPECT_EQ(lastSystem(), "Invited Ann Lee to your party.");
  chat.sendRaw("/invite");  // no name: said as it is
  EXPECT_EQ(world.party.size(), 1u);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text, "/invite");
}

TEST_F(ChatFixture, IncomingWhispersOpenUnreadTabsAndANotice) {
  chat.applySimChat(from("ann", "Ann", "whisper", std::string(70, 'w')));
  ASSERT_EQ(chat.privateTabs().size(), 1u);
  EXPECT_TRUE(chat.privateTabs()[0].unread);
  EXPECT_TRUE(chat.hasUnreadPrivate);
  EXPECT_EQ(chat.privateNotice(), "Ann: " + std::string(63, 'w') + "\u2026");
  EXPECT_EQ(chat.bubbles().aliveBubble("ann"), nullptr);  // no bubble for a whisper
  ex.advanceMs(3000);
  EXPECT_EQ(chat.privateNotice(), std::nullopt);
  chat.applySimChat(from("ann", "ANN", "whisper", ""));
  EXPECT_EQ(chat.privateTabs().size(), 1u);  // one tab whatever the case
  EXPECT_EQ(chat.privateTabs()[0].name, "Ann");
  EXPECT_EQ(chat.privateNotice(), "Message from ANN");
  EXPECT_EQ(chat.messagesForPrivateChat("ann").size(), 2u);
  EXPECT_TRUE(chat.defaultViewMessages().empty());
  // A whisper to someone else never reaches this player.
  ChatEvent other = from("bo", "Bo", "whisper", "psst");
  other.toActorId = "cy";
  chat.applySimChat(other);
  EXPECT_EQ(chat.messages().size(), 2u);
}

TEST_F(ChatFixture, BubblesReplaceExpireAndTapOpenThenAway) {
  chat.applySimChat(from("ann", "Ann", "say", "first"));
  bubbleNow = 3;
  chat.applySimChat(from("ann", "Ann", "say", "second"));  // replaces and starts anew
  bubbleNow = 6.5;
  ASSERT_NE(chat.bubbles().aliveBubble("ann"), nullptr);
  EXPECT_EQ(chat.bubbles().aliveBubble("ann")->text, "second");
  bubbleNow = 7;
  EXPECT_EQ(chat.bubbles().aliveBubble("ann"), nullptr);
  chat.applySimChat(from("ann", "Ann", "guild", "no bubble"));
  EXPECT_EQ(chat.bubbles().aliveBubble("ann"), nullptr);
  // Out of say range (4 tiles): no line, no bubble.
  ChatEvent far = from("bo", "Bo", "say", "far");
  far.x = 5 * 16;
  chat.applySimChat(far);
  EXPECT_EQ(chat.bubbles().aliveBubble("bo"), nullptr);

  SpeechBubbles& b = chat.bubbles();
  chat.sendRaw("short");
  const SpeechBubbles::Layout small = b.layoutBubble(*b.aliveBubble("local"));
  EXPECT_FALSE(small.truncated);
  EXPECT_DOUBLE_EQ(small.rect.left, (16 - small.rect.width()) / 2);
  EXPECT_NEAR(small.rect.bottom, -8.8, 1e-9);
  b.beginBubbleHitFrame();
  b.registerBubbleHit("local", {100, 100}, small);
  ASSERT_NE(b.hitAt({100 + small.rect.left, 100 + small.rect.top}), nullptr);  // left, top inclusive
  EXPECT_EQ(b.hitAt({100 + small.rect.right, 100 + small.rect.top}), nullptr);  // right exclusive
  EXPECT_TRUE(b.handleBubbleTap("local"));  // never cut off: one tap dismisses
  EXPECT_EQ(b.aliveBubble("local"), nullptr);

  std::string longText;
  for (int i = 0; i < 34; ++i) longText += "word" + std::to_string(i) + " ";
  chat.sendRaw(longText);
  const SpeechBubbles::Layout folded = b.layoutBubble(*b.aliveBubble("local"));
  EXPECT_TRUE(folded.truncated);
  EXPECT_LE(folded.text->lineCount(), 4);
  b.beginBubbleHitFrame();
  b.registerBubbleHit("local", {0, 0}, folded);
  EXPECT_TRUE(b.handleBubbleTap("local"));
  ASSERT_NE(b.aliveBubble("local"), nullptr);
  EXPECT_TRUE(b.aliveBubble("local")->expanded);
  const SpeechBubbles::Layout open = b.layoutBubble(*b.aliveBubble("local"));
  EXPECT_FALSE(open.truncated);
  EXPECT_GT(open.rect.width(), folded.rect.width());
  EXPECT_TRUE(b.handleBubbleTap("local"));  // the second tap dismisses
  EXPECT_EQ(b.aliveBubble("local"), nullptr);
  EXPECT_FALSE(b.handleBubbleTap("local"));  // nothing left: the tap goes on
}

TEST_F(ChatFixture, AnEntitySpeaksOverItsHeadAndIntoTheLog) {
  chat.speakAsEntity("salvage_machine", 7, "Salvager", "Unworthy, I chewed it up for sport.");
  ASSERT_NE(chat.bubbles().aliveBubble("salvage_machine"), nullptr);
  const auto lines = chat.defaultViewMessages();
  ASSERT_EQ(lines.size(), 1u);  // no range check: the floor is not the listener's
  EXPECT_EQ(lines[0].formattedLine(), "Salvager says: Unworthy, I chewed it up for sport.");
}

TEST_F(ChatFixture, RefusalsForThisPlayerBecomeSystemLines) {
  ChatRejectedEvent e;
  e.actorId = "someone-else";
  e.reason = "too_long";
  chat.applyChatRejected(e);
  EXPECT_TRUE(chat.messages().empty());
  e.actorId = "me";
  chat.applyChatRejected(e);
  EXPECT_EQ(lastSystem(), "Message too long (max 255 characters).");
  e.reason = "empty";
  chat.applyChatRejected(e);
  EXPECT_EQ(chat.messages().size(), 1u);
  e.reason = "no_such_code";
  chat.applyChatRejected(e);
  EXPECT_EQ(lastSystem(), "Chat was not delivered.");
}

TEST(ChatInputHistoryTest, RecallsFiftyDistinctLines) {
  ChatInputHistory h;
  for (int i = 0; i < 51; ++i) h.add("line " + std::to_string(i));
  h.add("  ");
  h.add("line 5");  // sent again: the newest now
  const auto lines = h.newestFirst();
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines.front(), "line 5");
  EXPECT_EQ(lines.back(), "line 1");  // the oldest dropped
  EXPECT_EQ(h.older("typing"), "line 5");
  EXPECT_EQ(h.older("ignored"), "line 50");
  EXPECT_EQ(h.newer(), "line 5");
  EXPECT_EQ(h.newer(), "typing");  // past the newest: what was typed before
  EXPECT_EQ(h.newer(), std::nullopt);
  for (int i = 0; i < 60; ++i) (void)h.older("");
  EXPECT_EQ(h.older(""), std::nullopt);  // at the oldest it stays there
}

TEST(ChatMessageTest, LinesReadBySenderAndChannel) {
  EXPECT_EQ((ChatMessage{ChatChannelType::say, "hi", ""}).formattedLine(), "Someone says: hi");
  EXPECT_EQ((ChatMessage{ChatChannelType::yell, "hi", "Ann"}).formattedLine(), "Ann yells: hi");
  EXPECT_EQ((ChatMessage{ChatChannelType::whisper, "hi", "Me", "Bo", 0, 0, true}).formattedLine(), "To Bo: hi");
  EXPECT_EQ((ChatMessage{ChatChannelType::guild, "hi", "Ann"}).formattedLine(), "[Guild] Ann: hi");
}

// The bot lines go to this program's world (or a connected one) as intents;
// a usage line only explains itself.
TEST(ChatBotCommands, SpawnAndDespawnReachTheWorld) {
  ChatState chat;
  chat.clockMs = [] { return int64_t(1'000); };
  chattest::RecordingRuntime world;
  chattest::FakeChatWorld game;  // never connected
  world.authority = true;
  chat.ports = {&world.runtime, &game};
  const std::vector<SimIntentPtr>& sent = world.sent;
  auto last = [&] {
    auto lines = chat.systemLines();
    return lines.empty() ? std::string() : lines.back();
  };

  chat.sendRaw("/spawn tank 70 100 4");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0]->kind(), SimIntentKind::spawnVirtualPlayer);
  const auto& spawn = static_cast<const SpawnVirtualPlayerIntent&>(*sent[0]);
  EXPECT_EQ(spawn.actorId, "local");
  EXPECT_EQ(spawn.classId, "brawler");
  EXPECT_EQ(spawn.level, 70);
  EXPECT_EQ(spawn.weaponProficiency, 100);
  EXPECT_EQ(spawn.equipmentGroup, 4);
  EXPECT_TRUE(chat.messages().empty() || chat.messages().back().channel == ChatChannelType::system);

  chat.sendRaw("/despawn");
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_EQ(sent[1]->kind(), SimIntentKind::despawnVirtualPlayer);
  EXPECT_EQ(static_cast<const DespawnVirtualPlayerIntent&>(*sent[1]).actorId, "");
  EXPECT_EQ(last(), "Despawned your virtual players");

  chat.sendRaw("/spawn tank 70 100 10");
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(last().rfind("Gear group must be 1", 0), 0u);

  world.authority = false;  // a remote world that is not connected
  chat.sendRaw("/spawn fire");
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(last(), "Connect to the world sim, or play local solo, to spawn bots.");
}

// An admin line in this program's own world waits for the account's role,
// then goes to the world as typed; a failed load sends it all the same (the
// world refuses it), and a world left meanwhile is sent nothing.
TEST(ChatAdminLines, InTheOwnWorldTheRoleLoadsFirst) {
  engine::VirtualExecutor ex;
  ChatState chat;
  chat.clockMs = [] { return int64_t(1'000); };
  chattest::RecordingRuntime world;
  chattest::FakeChatWorld game;  // solo: never connected
  world.authority = true;
  chattest::BoundChatSafety safety;
  safety.account.roleLater = true;
  std::optional<engine::Completer<void>>& role = safety.account.role;
  auto sentText = [&](size_t i) { return static_cast<const ChatIntent&>(*world.sent.at(i)).text; };

  chat.ports = {&world.runtime, &game};
  chat.sendRaw("  /levelup 3 ");
  ex.runUntilIdle();
  EXPECT_TRUE(world.sent.empty()) << "sent before the role is known";
  role->complete();
  ex.runUntilIdle();
  ASSERT_EQ(world.sent.size(), 1u);
  EXPECT_EQ(sentText(0), "/levelup 3");

  chat.sendRaw("/levelup 4");
  role->completeError(std::make_exception_ptr(std::runtime_error("503")));
  ex.runUntilIdle();
  ASSERT_EQ(world.sent.size(), 2u);
  EXPECT_EQ(sentText(1), "/levelup 4");

  chat.sendRaw("/levelup 5");
  chat.ports = {};  // the world left while the role loaded
  role->complete();
  ex.runUntilIdle();
  EXPECT_EQ(world.sent.size(), 2u);
}

}  // namespace chat_state_test

namespace chat_state_test {

// What answers the player's own line shows where the player typed it (the
// players' view) as well as in the server log; other system lines stay in
// the log. An "admin_only" refusal is followed by the account service's
// explanation, and a line of no admin goes out only once the world is
// reached.
TEST_F(ChatFixture, AnswersToTheOwnLinesShowInThePlayersViewWithTheAdminExplanation) {
  chat.addSystem("Rat Warrens entrance opened!");
  chat.sendRaw(std::string(256, 'x'));
  ChatRejectedEvent refused;
  refused.actorId = "me";
  refused.reason = "unknown_player";
  chat.applyChatRejected(refused);
  std::vector<std::string> shown;
  for (const ChatMessage& m : chat.messagesForTab(ChatViewTab::defaultView)) shown.push_back(m.formattedLine());
  EXPECT_EQ(shown, (std::vector<std::string>{"Message too long (max 255 characters).", "Player not found."}));
  EXPECT_EQ(chat.messagesForTab(ChatViewTab::serverLog).size(), 3u);
  EXPECT_TRUE(sent.empty());

  engine::Completer<std::string> why;
  auto safety = std::make_unique<chattest::BoundChatSafety>();
  safety->account.why = &why;
  refused.reason = "admin_only";
  chat.applyChatRejected(refused);
  EXPECT_EQ(lastSystem(), "That command requires an admin account.");
  why.complete("The account service at 127.0.0.1 has ann as a player, not an admin.");
  ex.runUntilIdle();
  EXPECT_EQ(lastSystem(), "The account service at 127.0.0.1 has ann as a player, not an admin.");
  safety.reset();

  world.online = false;
  chat.sendRaw("/item 1");
  EXPECT_EQ(lastSystem(), "Not connected to the server. Try again once you are back in the world.");
  EXPECT_TRUE(sent.empty());
}

// In another language the lines read in it: the verbs, the templates and
// a non-player speaker's words (the game's own texts); a player's words
// stay as typed.
TEST_F(ChatFixture, LinesReadInThePlayersLanguageButPlayersWordsStayAsTyped) {
  L10n::install("de", {{"says", "sagt"},
                       {"To {name}: {text}", "An {name}: {text}"},
                       {"Captain Eirik", "Kapitän Eirik"},
                       {"Fair winds.", "Gute Winde."},
                       {"Player not found.", "Spieler nicht gefunden."}});
  ChatEvent captain = from("npc-1", "Captain Eirik", "say", "Fair winds.");
  captain.entityBubbleKey = "npc:captain";
  chat.applySimChat(captain);
  chat.applySimChat(from("chr-ann", "Ann", "say", "Fair winds."));
  chat.sendRaw("/w Ann hello");
  chat.addAnswer("Player not found.");
  std::vector<std::string> lines;
  for (const ChatMessage& m : chat.messages()) lines.push_back(m.formattedLine());
  L10n::install("en", {});
  EXPECT_EQ(lines, (std::vector<std::string>{"Kapit\u00e4n Eirik sagt: Gute Winde.", "Ann sagt: Fair winds.",
                                            "An Ann: hello", "Spieler nicht gefunden."}));
}

}  // namespace chat_state_test
