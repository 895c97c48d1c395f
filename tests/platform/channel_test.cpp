/*
 * Calls platform plugins by channel name and checks their answers, and tests which links may be
 * launched. The channel tests create a virtual executor, invoke a method, and read the future
 * after runUntilIdle(). Tests that install a channel reset the channels at their end, so no
 * handler is left for the next test.
 */
#include <gtest/gtest.h>

#include "platform/embed/method_channel.h"
#include "platform/embed/plugins/secure_storage.h"

using engine::MethodChannel;

TEST(MethodChannel, SecureStorageRoundTripsThroughTheChannel) {
  engine::VirtualExecutor ex;
  engine::setSecureStorageBackend(std::make_unique<engine::MemorySecureStorage>());
  engine::installSecureStorageChannel();
  MethodChannel ch(engine::kSecureStorageChannel);
  // The read below is queued behind this write and relies on that order to find the value.
  auto w = ch.invokeMethod("write", boost::json::object{{"key", "account_token_v2"}, {"value", "t0k"}});
  auto r = ch.invokeMethod("read", boost::json::object{{"key", "account_token_v2"}});
  auto missing = ch.invokeMethod("read", boost::json::object{{"key", "nope"}});
  // A call without a key is an error, while a key that was never stored answers null.
  auto bad = ch.invokeMethod("read", boost::json::object{});
  EXPECT_FALSE(r.isReady());  // channel answers are asynchronous
  ex.runUntilIdle();
  EXPECT_TRUE(w.isReady());
  EXPECT_EQ(r.get(), boost::json::value("t0k"));
  EXPECT_TRUE(missing.get().is_null());
  EXPECT_THROW(bad.get(), engine::PlatformException);
  engine::resetMethodChannels();
}

TEST(MethodChannel, UnknownChannelIsMissingPlugin) {
  engine::VirtualExecutor ex;
  auto f = MethodChannel("nobody/home").invokeMethod("x");
  ex.runUntilIdle();
  EXPECT_THROW(f.get(), engine::MissingPluginException);
}

TEST(UrlLauncher, OnlyWebAndMailLinksAreLaunchable) {
  struct Case { const char* url; bool ok; };
  // The scheme is matched without regard to case, and a line break spoils an otherwise good link.
  for (Case c : {Case{"https://vorthune.example/wiki", true}, Case{"HTTP://x.example", true},
                 Case{"mailto:help@vorthune.example", true}, Case{"file:///etc/passwd", false},
                 Case{"javascript:alert(1)", false}, Case{"https://x.example/\nrm", false}, Case{"", false},
                 Case{"no-scheme", false}}) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(engine::isLaunchableUrl(c.url), c.ok);
  }
}

TEST(WebRtcPlugin, AnswersEveryCallAsUnavailable) {
  engine::VirtualExecutor ex;
  engine::installWebRtcChannel();
  auto f = MethodChannel(engine::kWebRtcChannel).invokeMethod("createPeerConnection");
  ex.runUntilIdle();
  try {
    f.get();
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, "unimplemented");
  }
  engine::resetMethodChannels();
}
