#include "platform/ui/session_bus.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Silent runs and the tests draw offscreen, where nothing connects to a bus: no connection is
// made for them, nor a bus launched.
TEST(SessionBusWarmUp, OffscreenConnectsToNothing)
{
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    const SessionBusWarmUp warm;
    EXPECT_FALSE(warm.Started());
}
