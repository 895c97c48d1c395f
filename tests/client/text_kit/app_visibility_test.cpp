/*
 * Drives app visibility by lifecycle reports and through the UI root, checking that listeners hear
 * only real changes and that window focus plays no part.
 */
#include "utils/app_visibility.h"

#include <gtest/gtest.h>

#include "platform/runtime/executor.h"

using namespace vorthune;

TEST(AppVisibility, FollowsHideAndShowOnceAttached) {
  AppLifecycle lifecycle;
  AppVisibility v;
  int notified = 0;
  v.addListener([&] { ++notified; });
  // This early hide is not made up for on attaching: the show report that follows finds the state
  // already shown and notifies nobody.
  lifecycle.report(AppLifecycleEvent::hide);
  EXPECT_FALSE(v.hidden());  // not attached yet

  v.attach(lifecycle);
  v.attach(lifecycle);  // later calls do nothing
  EXPECT_EQ(lifecycle.listenerCount(), 1u);
  lifecycle.report(AppLifecycleEvent::show);
  EXPECT_FALSE(v.hidden());
  EXPECT_EQ(notified, 0);  // already shown: no change, no notification
  lifecycle.report(AppLifecycleEvent::hide);
  EXPECT_TRUE(v.hidden());
  EXPECT_EQ(notified, 1);
  lifecycle.report(AppLifecycleEvent::show);
  EXPECT_FALSE(v.hidden());
  EXPECT_EQ(notified, 2);
  v.setHidden(false);
  EXPECT_EQ(notified, 2);
}

TEST(AppVisibility, TheGameRootReportsTheWindowLeavingTheScreenNotItsFocus) {
  AppLifecycle lifecycle;
  AppVisibility v;
  v.attach(lifecycle);
  engine::VirtualExecutor ex;
  LifecycleUiRoot root(lifecycle);
  root.focusChanged(false);
  EXPECT_FALSE(v.hidden());
  root.visibilityChanged(false);
  EXPECT_TRUE(v.hidden());
  root.visibilityChanged(false);
  EXPECT_TRUE(v.hidden());
  // Regaining focus must not undo a hide; visibilityChanged(true) has to do that.
  root.focusChanged(true);
  EXPECT_TRUE(v.hidden());
  root.visibilityChanged(true);
  EXPECT_FALSE(v.hidden());
}
