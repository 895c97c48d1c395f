/*
 * Drives chat through ChatAuthority and checks the events that come back, then checks the
 * visibility rule and the text cleaning on their own. A line passes from intent to channel and
 * text checks, cleaning, word filter and recipient lookup, and ends as a ChatEvent, a
 * ChatRejectedEvent, both or nothing. The fixture folds that result into one string, so a table
 * row can state a whole outcome. Tests that need exact fields read the event itself, and the reach
 * tests build a new world for each row.
 */
#include <gtest/gtest.h>

#include "../dungeon_state/world_fixture.h"
#include "sim/admin/admin_command_authority.h"
#include "sim/protocol/event_social.h"
#include "sim/social/chat_authority.h"
#include "sim/social/chat_text.h"
#include "sim/social/content_filter.h"

using namespace vorthune;
using namespace vorthune::test;

namespace chat_authority_test {

// One world shared by the sends of a test. Anna stands four tiles east of Mira, just inside the
// reach of say, so plain lines from "me" have a listener and are not answered with nobody_heard.
struct ChatTest : ::testing::Test {
  ChatTest() {
    world.add("me", 1, 5, 5, HeadlessActorOptions{.name = "Mira"});
    world.add("anna", 1, 9, 5, HeadlessActorOptions{.name = "Anna"});
    // Same name as "anna" but for its case, and added after it, so a whisper by name has two
    // matches and must choose.
    world.add("anna2", 2, 9, 5, HeadlessActorOptions{.name = "ANNA"});
    world.add("blank", 1, 6, 5, HeadlessActorOptions{.name = "   "});
  }
  // An id that was never added, such as "ghost", can be passed as the sender; the call then gives
  // no events at all.
  SimEvents send(const std::string& channel, const std::string& text, std::optional<std::string> to = std::nullopt,
                 const std::string& from = "me") {
    ChatIntent i;
    i.actorId = from;
    i.channel = channel;
    i.text = text;
    i.whisperTarget = std::move(to);
    return ChatAuthority::apply(i, *world.w, words);
  }
  // "chat:<channel>:<text>", "reject:<reason>" or "none".
  std::string outcome(const SimEvents& events) {
    // Rejection is looked for before chat. A line that nobody hears yields both events, so it
    // would read here as reject:nobody_heard and not as chat.
    if (events.empty()) return "none";
    if (auto r = first<ChatRejectedEvent>(events)) return "reject:" + r->reason;
    auto c = first<ChatEvent>(events);
    return "chat:" + c->channel + ":" + c->text;
  }
  ContentFilter words{{"bleep", "heck"}};
  WorldFixture world;
};

// Several rows break two rules at once, and the expected reason shows which check comes first.
// Moving a check in apply changes the reason the player sees, even if the same lines are refused.
TEST_F(ChatTest, ChecksRunInTheirOrder) {
  // The two sides of the length limit: 255 units pass and 256 do not.
  const std::string u255(255, 'u'), u256(256, 'u');
  struct Case {
    const char* channel;
    std::string text;
    std::optional<std::string> to;
    const char* from;
    std::string expected;
  };
  // The padded row has 259 characters but passes, because the 255 limit is measured after
  // trimming. The row of 1020 spaces and "hello" is 1025 bytes and fails, though only five letters
  // would remain. A slash followed by a letter is a command, while a slash and a space is ordinary
  // text.
  const Case cases[] = {
      {" SAY ", "hi", {}, "me", "chat:say:hi"},
      {"Yell", "hi", {}, "me", "chat:yell:hi"},
      {"shout", "", {}, "me", "reject:invalid_channel"},  // the channel comes before the text
      {"system", "hi", {}, "me", "reject:invalid_channel"},
      {"say", "   ", {}, "me", "reject:empty"},
      {"say", "  " + u255 + "  ", {}, "me", "chat:say:" + u255},
      {"say", u256, {}, "me", "reject:too_long"},
      {"say", std::string(1020, ' ') + "hello", {}, "me", "reject:too_long"},  // bytes before trimming
      {"say", "hi", {}, "ghost", "none"},
      {"guild", "hi", {}, "me", "reject:not_in_guild"},  // before any whisper check
      {"whisper", "hi", {}, "me", "reject:empty"},
      {"whisper", "hi", " ", "me", "reject:empty"},
      {"whisper", "hi", "Mira", "me", "reject:unknown_player"},  // not oneself
      {"whisper", "hi", "nobody", "me", "reject:unknown_player"},
      {"say", "/tpx 1 2", {}, "me", "reject:unknown_command"},  // never relayed as chat
      {"say", "/ shrug", {}, "me", "chat:say:/ shrug"},
      {"say", "oh h3ck", {}, "me", "chat:say:oh ****"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(send(c.channel, c.text, c.to, c.from)), c.expected) << c.channel << " " << c.text.substr(0, 20);
  }
}

TEST_F(ChatTest, LengthCountsUtf16UnitsAfterCleaning) {
  std::string e255, smile128;
  // 255 units make 510 bytes here, so a limit counted in bytes would wrongly refuse this text.
  for (int i = 0; i < 255; ++i) e255 += "\xC3\xA9";         // one unit each, two bytes
  // Only 128 code points, so a limit counted in code points would let it through.
  for (int i = 0; i < 128; ++i) smile128 += "\xF0\x9F\x98\x80";  // two units each: 256
  EXPECT_EQ(outcome(send("say", e255)), "chat:say:" + e255);
  EXPECT_EQ(outcome(send("say", smile128)), "reject:too_long");
  // Format characters do not count and do not survive.
  std::string hidden = std::string(255, 'a');
  // The text holds 257 units as sent. It passes only if the two zero-width spaces are removed
  // before the length is measured.
  hidden.insert(100, "\xE2\x80\x8B\xE2\x80\x8B");
  EXPECT_EQ(outcome(send("say", hidden)), "chat:say:" + std::string(255, 'a'));
}

// Cleaning must come before the word filter. Format characters vanish, so "ble" and "ep" close up
// to a listed word, while control characters turn into a space, so a line break cannot start a
// forged system line.
TEST_F(ChatTest, InvisibleAndControlCharactersHideNoWordAndFakeNoLine) {
  // The literals are split after some escapes because a hex escape takes in every hex digit that
  // follows: without the break, the "e" of "ep" would become part of it.
  const std::pair<std::string, std::string> cases[] = {
      {"ble\xE2\x80\x8B" "ep", "*****"},           // zero-width space
      {"he\xE2\x80\xAE" "ck", "****"},             // right-to-left override
      {"h\xE2\x80\x8F" "e\xEF\xBB\xBF" "ck", "****"},  // bidi mark, BOM
      {"hi\n[System] you won", "hi [System] you won"},
      {"a\x1B[31mred", "a [31mred"},
      {"\xC2\x85x", "x"},  // C1 next line: a space, then trimmed
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(outcome(send("say", in)), "chat:say:" + out) << out;
}

TEST_F(ChatTest, WhispersAndSendersAreResolvedInWorldOrder) {
  // The target is trimmed and matched without regard to case.
  auto e = first<ChatEvent>(send("whisper", "psst", "  aNNa "));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->toActorId, "anna");  // the first of two names that differ in case
  EXPECT_EQ(e->toName, "Anna");
  EXPECT_EQ(e->fromName, "Mira");
  EXPECT_EQ(e->floorId, 1);
  // Positions are in pixels, 16 to a tile: tile 5 gives 80.
  EXPECT_EQ(e->x, 80);
  auto say = first<ChatEvent>(send("say", "yo", std::nullopt, "blank"));
  ASSERT_TRUE(say);
  // A name made only of spaces is replaced, so listeners never see an empty sender here.
  EXPECT_EQ(say->fromName, "Adventurer");
  EXPECT_FALSE(say->toActorId);
  // Without a guild the line would stop at not_in_guild. The whisper target sent along with it
  // must be dropped, since only whispers have an addressee.
  world.actor("me").guildId = "g1";
  auto guild = first<ChatEvent>(send("guild", "all here?", std::string("Anna")));
  ASSERT_TRUE(guild);
  EXPECT_FALSE(guild->toActorId);
}

// A say or yell that reaches nobody still goes out, and its sender is told
// so with the reach of each channel; a whisper or a heard line is not.
TEST(ChatUnheardTest, TheSenderLearnsWhenNoOneWasInReach) {
  struct Case {
    const char* channel;
    int64_t listenerFloor, listenerTiles;  // east of the sender, at tile 5, 5 on floor 1
    bool told;
  };
  // Say reaches 4 tiles and yell 12, both inclusive, so each has a row on the limit and one a tile
  // beyond it. On floor 2 even a listener at the same tile does not hear, and the whisper arrives
  // from 40 tiles away.
  const Case cases[] = {
      {"say", 1, 4, false},  {"say", 1, 5, true}, {"yell", 1, 5, false},     {"yell", 1, 12, false},
      {"yell", 1, 13, true}, {"say", 2, 0, true}, {"whisper", 1, 40, false},
  };
  for (const Case& c : cases) {
    // A new world for each row keeps Anna the only possible listener.
    WorldFixture world;
    world.add("me", 1, 5, 5, HeadlessActorOptions{.name = "Mira"});
    world.add("anna", c.listenerFloor, 5 + c.listenerTiles, 5, HeadlessActorOptions{.name = "Anna"});
    ChatIntent i;
    i.actorId = "me";
    i.channel = c.channel;
    i.text = "anyone?";
    if (std::string(c.channel) == "whisper") i.whisperTarget = "Anna";
    const SimEvents events = ChatAuthority::apply(i, *world.w, ContentFilter{{}});
    const std::string where = std::string(c.channel) + " " + std::to_string(c.listenerTiles) + " tiles, floor " +
                              std::to_string(c.listenerFloor);
    ASSERT_TRUE(first<ChatEvent>(events)) << where << ": the line goes out either way";
    auto told = first<ChatRejectedEvent>(events);
    EXPECT_EQ(bool(told), c.told) << where;
    if (told) {
      EXPECT_EQ(told->actorId, "me");
      EXPECT_EQ(told->reason, "nobody_heard");
    }
  }
  // The answer names the reach the rules use.
  const std::string line = chatRejectionLine("nobody_heard").value_or("");
  // The numbers come from the constants, so changing a reach without its text fails here.
  EXPECT_NE(line.find(std::to_string(ChatAuthority::kSayTiles) + " tiles"), std::string::npos) << line;
  EXPECT_NE(line.find("reaches " + std::to_string(ChatAuthority::kYellTiles)), std::string::npos) << line;
}

TEST(ChatVisibilityTest, RangeFloorAndAddresseeDecide) {
  struct Case {
    const char* channel;
    std::optional<std::string> bubble;
    const char* listener;
    int64_t listenerFloor;
    double listenerX;  // pixels; the sender stands at 0, 0 on floor 1
    std::optional<std::string> to;
    bool visible;
  };
  // Distance is rounded to whole tiles before it is compared: 4.4 tiles becomes 4 and is heard,
  // 4.5 becomes 5 and is not. A bubble carries a say across the whole floor, 60 tiles in the row,
  // but not to another floor. Whisper and guild lines ignore floor and distance.
  const Case cases[] = {
      {"say", {}, "l", 1, 4 * 16, {}, true},
      {"say", {}, "l", 1, 5 * 16, {}, false},
      {"say", {}, "l", 1, 4.4 * 16, {}, true},   // rounded tiles: 4
      {"say", {}, "l", 1, 4.5 * 16, {}, false},  // halves away from zero: 5
      {"yell", {}, "l", 1, 12 * 16, {}, true},
      {"yell", {}, "l", 1, 13 * 16, {}, false},
      {"say", {}, "l", 2, 0, {}, false},
      {"whisper", {}, "l", 2, 900 * 16, "l", true},
      {"whisper", {}, "l", 1, 0, "m", false},
      {"guild", {}, "l", 7, 900 * 16, {}, true},
      {"say", "npc.greet", "l", 1, 60 * 16, {}, true},
      {"say", "npc.greet", "l", 2, 0, {}, false},
      {"say", {}, "s", 1, 0, {}, false},  // the sender never sees its own line
  };
  for (const Case& c : cases) {
    // The sender's position, 0 and 0, comes before the listener's, and only the listener's x
    // varies.
    EXPECT_EQ(ChatAuthority::visibleToListener(c.channel, c.bubble, "s", 1, c.listener, c.listenerFloor, 0, 0,
                                               c.listenerX, 0, c.to),
              c.visible)
        << c.channel << " " << c.listenerX / 16 << " floor " << c.listenerFloor;
  }
}

TEST(ChatTextTest, CleaningKeepsPrintableTextAndRepairsBadBytes) {
  EXPECT_EQ(chat_text::clean("Grüße, 世界"), "Grüße, 世界");
  // Tab and delete each become one space and are not dropped, so the letters around them stay
  // apart.
  EXPECT_EQ(chat_text::clean("a\tb\x7F" "c"), "a b c");
  // The byte FF cannot occur in UTF-8, so it is replaced by U+FFFD, three bytes long.
  EXPECT_EQ(chat_text::clean("bad\xFF"), "bad\xEF\xBF\xBD");
  // One unit for the letter, one for the accented letter and two for the emoji make 4, from seven
  // bytes.
  EXPECT_EQ(chat_text::utf16Length("a\xC3\xA9\xF0\x9F\x98\x80"), 4u);
}

}  // namespace chat_authority_test
