// Started where no display can be opened, the window services say so in one
// line and end with status 1: no abort, no core, none of Qt's plugin lines.
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(NoDisplay, OneLineOnStandardErrorAndStatusOne)
{
    // A fresh process for each case, with no application object made yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* display;  // null: unset
        const char* message;  // the whole of standard error
    };
    for (Case c : {Case{":987", "^tandrel: cannot open the display \":987\"; [^\n]*\n$"},
                   Case{nullptr, "^tandrel: cannot open the display \\(DISPLAY is not set\\); [^\n]*\n$"}}) {
        EXPECT_EXIT(
            {
                setenv("QT_QPA_PLATFORM", "xcb", 1);
                if (c.display)
                    setenv("DISPLAY", c.display, 1);
                else
                    unsetenv("DISPLAY");
                unsetenv("XAUTHORITY");
                unsetenv("WAYLAND_DISPLAY");
                WinInitialize(0);
            },
            testing::ExitedWithCode(1), c.message)
            << (c.display ? c.display : "(unset)");
    }
}

}  // namespace
