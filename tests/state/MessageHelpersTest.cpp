/*
 * Drives the message-box helpers on the scripted desktop: each queued answer is taken by the next
 * box shown, and desktop::messageBoxes records every box with its style, caption and text. The
 * tests cover the Yes-only result of the questions, the remaining-files check passed back through
 * a pointer, and the pointer shown while a box is up.
 */
#include "state/MessageHelpers.h"
#include "tests/support/WindowFixture.h"

#include <string>

namespace {

// Uses WindowTest's scripted desktop unchanged; only the test group gets its own name.
class MessageHelpers : public WindowTest {};

TEST_F(MessageHelpers, QuestionsAreTrueOnlyForYesAndWarningsHaveTheirStyle)
{
    struct Case {
        ULONG answer;
        bool expected;
    };
    // Four answers give four question boxes, and the warning after the loop makes the fifth that
    // is asserted below.
    for (Case c : {Case{MBID_YES, true}, Case{MBID_NO, false}, Case{MBID_CANCEL, false}, Case{MBID_ERROR, false}}) {
        desktop::answerNextMessageBox(c.answer);
        EXPECT_EQ(askYesNo(HWND_DESKTOP, "Tandrel", "Go on ?"), c.expected) << c.answer;
    }
    showWarning(HWND_DESKTOP, "Tandrel", "Careful.");
    auto boxes = desktop::messageBoxes();
    // ASSERT ends the test before boxes[4] is read when fewer boxes were recorded.
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
    EXPECT_EQ(boxes[4].style, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
    EXPECT_EQ(boxes[4].caption, "Tandrel");
    EXPECT_EQ(boxes[4].text, "Careful.");
}

// The question with the check box for the remaining files: true only for
// Yes, and the check as the user left it, whatever the answer.
TEST_F(MessageHelpers, AQuestionForTheRemainingFilesTellsItsCheck)
{
    struct Case {
        ULONG answer;
        bool checked;
        bool expected;
    };
    for (Case c : {Case{MBID_YES, true, true}, Case{MBID_YES, false, true}, Case{MBID_NO, true, false},
                   Case{MBID_ERROR, false, false}}) {
        SCOPED_TRACE(std::to_string(c.answer) + (c.checked ? " checked" : ""));
        desktop::answerNextMessageBox(c.answer, c.checked);
        // `same` starts opposite to the check the desktop will report, so the next check proves
        // the helper wrote it back, for No and Error as well as Yes.
        bool same = !c.checked;
        EXPECT_EQ(askYesNoForRemaining(HWND_DESKTOP, "Tandrel", "Go on ?", &same), c.expected);
        EXPECT_EQ(same, c.checked);
    }
    // All four boxes of this test carry the same-for-remaining style on top of the question style.
    for (const desktop::MessageBoxSeen& box : desktop::messageBoxes())
        EXPECT_EQ(box.style, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE | MB_SAMEFORREMAINING);
}

TEST_F(MessageHelpers, TheArrowShowsWhileTheBoxIsUpAndThePointerFromBeforeComesBack)
{
    HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    HPOINTER during = 0;
    desktop::answerOnScreen(MBID_OK);
    // The callback runs while the box is up and records the pointer shown at that moment.
    desktop::whenMessageBoxShown([&] { during = WinQueryPointer(HWND_DESKTOP); });
    // The wait pointer is set first so its return after the box can be told apart from the arrow
    // seen during it.
    WinSetPointer(HWND_DESKTOP, wait);
    showWarning(HWND_DESKTOP, "Tandrel", "Careful.");
    EXPECT_EQ(during, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), wait);
}

}  // namespace
