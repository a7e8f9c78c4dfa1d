/*
 * Tests how the window layer moves messages between threads: a worker's WinSendMsg must be served
 * by whichever loop the UI thread is running (its main loop, a dialog's loop or a message box's
 * loop), and sends and posts to a destroyed window fail. Other tests check where a message box is
 * placed over its owner's frame or a modal dialog, how the "same for remaining" check box is read,
 * and how WinEndMessageBoxes ends the boxes of one window. Every test builds frames through the
 * fixture and reads back what the client received. The desktop helpers script on-screen answers
 * and pump messages. A worker's box sends its result back through the global semaphore and atomics
 * shared with askFromWorker.
 */
#include "platform/win/Presentation.h"
#include "tests/support/WindowFixture.h"

#include <thread>

namespace {

class WindowMessages : public WindowTest {};

// The worker creates its own queue before sending. Its send blocks until this thread's WinGetMsg
// loop dispatches it, so the loop has to run before the join. The echo is expected to come back as
// 41 + 1 = 42.
TEST_F(WindowMessages, AWorkerSendIsServedByTheMainLoopOnTheUiThread)
{
    HWND client = 0;
    createFrame(&client);
    MRESULT answer = nullptr;
    std::thread worker([&] {
        HMQ queue = WinCreateMsgQueue(WinInitialize(0), 0);
        answer = WinSendMsg(client, WM_ECHO, MPFROMLONG(41), nullptr);
        // The close is posted only after the send has returned, so the loop cannot end before the
        // echo has been served.
        WinPostMsg(client, WM_CLOSE, nullptr, nullptr);  // its default ends the loop
        WinDestroyMsgQueue(queue);
    });
    QMSG message;
    while (WinGetMsg(1, &message, 0, 0, 0)) WinDispatchMsg(1, &message);
    // Joining before the loop would deadlock, because the worker's send waits on that loop.
    worker.join();
    EXPECT_EQ(LONGFROMMR(answer), 42u);
    auto echoes = received(WM_ECHO);
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_TRUE(echoes[0].onUiThread);

    // The loop has ended: a send from another thread returns 0 at once.
    MRESULT late = MRFROMLONG(99);
    // Exactly one WM_ECHO record must remain, so this late send is never dispatched.
    std::thread lateWorker([&] { late = WinSendMsg(client, WM_ECHO, MPFROMLONG(1), nullptr); });
    lateWorker.join();
    EXPECT_EQ(late, nullptr);
    EXPECT_EQ(received(WM_ECHO).size(), 1u);
}

TEST_F(WindowMessages, ASendToADestroyedWindowReturnsZero)
{
    HWND client = 0;
    HWND frame = createFrame(&client);
    // The client is expected to go with its frame. Sends from this thread and from a worker both
    // return 0, the post fails, and nothing is recorded.
    ASSERT_TRUE(WinDestroyWindow(frame));
    EXPECT_EQ(WinSendMsg(client, WM_ECHO, MPFROMLONG(1), nullptr), nullptr);
    MRESULT fromWorker = MRFROMLONG(99);
    std::thread worker([&] { fromWorker = WinSendMsg(client, WM_ECHO, MPFROMLONG(1), nullptr); });
    worker.join();
    EXPECT_EQ(fromWorker, nullptr);
    EXPECT_FALSE(WinPostMsg(client, WM_ECHO, nullptr, nullptr));
    EXPECT_TRUE(received(WM_ECHO).empty());
}

constexpr ULONG DLG_TEST = 900;

// Everything falls to default dialog processing, so a WM_COMMAND with DID_OK ends the dialog with
// DID_OK as its result.
MRESULT dialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefDlgProc(hwnd, msg, mp1, mp2); }

void registerTestDialog()
{
    // Dialog DLG_TEST has a title bar and two push buttons, OK (the default) and Cancel, carrying
    // DID_OK and DID_CANCEL.
    WinRegisterDialogTemplate({DLG_TEST, "Test", 0, FCF_TITLEBAR | FCF_DLGBORDER, 10, 10, 120, 60,
                               {{WC_BUTTON, "OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP,
                                 4, 4, 40, 14},
                                {WC_BUTTON, "Cancel", DID_CANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP,
                                 50, 4, 40, 14}}});
}

TEST_F(WindowMessages, ADialogsLoopServesSendsAndDispatchesPosts)
{
    HWND client = 0;
    createFrame(&client);
    registerTestDialog();
    MRESULT answer = nullptr;
    // The worker is declared outside the callback so that it can be joined after WinDlgBox
    // returns.
    std::thread worker;
    // Runs once the dialog is shown. The post and the worker's send can only be handled by the
    // dialog's own loop. The dialog handle is captured by value because the callback's parameter
    // ends with the callback.
    desktop::onDialog(DLG_TEST, [&](HWND dialog) {
        WinPostMsg(client, WM_ECHO + 1, MPFROMLONG(5), nullptr);  // posted while the dialog runs
        worker = std::thread([&, dialog] {
            answer = WinSendMsg(client, WM_ECHO, MPFROMLONG(6), nullptr);
            WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
        });
    });
    // Blocks until the worker's DID_OK post dismisses the dialog, so the join after it cannot wait
    // forever.
    ULONG result = WinDlgBox(HWND_DESKTOP, client, dialogProc, 0, DLG_TEST, nullptr);
    worker.join();
    EXPECT_EQ(result, DID_OK);
    // The worker sent 6 and is expected to get 7 back.
    EXPECT_EQ(LONGFROMMR(answer), 7u);
    EXPECT_EQ(received(WM_ECHO + 1).size(), 1u) << "the post was dispatched by the dialog's loop";
}

TEST_F(WindowMessages, AMessageBoxLoopServesSends)
{
    HWND client = 0;
    createFrame(&client);
    desktop::answerOnScreen(MBID_YES);
    // The box is answered on screen only after a worker's send went through
    // inside the box's own loop.
    std::atomic<bool> sent{false};
    MRESULT answer = nullptr;
    std::thread worker([&] {
        answer = WinSendMsg(client, WM_ECHO, MPFROMLONG(9), nullptr);
        sent = true;
    });
    // The box runs on this thread, so the worker's send can only finish if the box's loop serves
    // it; otherwise the join would hang.
    ULONG reply = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Go on?", "Tandrel", 0, MB_YESNO | MB_ICONQUESTION);
    worker.join();
    EXPECT_EQ(reply, MBID_YES);
    EXPECT_TRUE(sent);
    EXPECT_EQ(LONGFROMMR(answer), 10u);
}

// Created by each test that uses it and posted by askFromWorker once the answer and the check
// state are stored.
HEV answered;
// Zero means no answer yet, which is what askFromAWorker's pump waits on.
std::atomic<ULONG> workerAnswer{0};
std::atomic<BOOL> workerCheck{FALSE};
// What the worker asks with.
std::atomic<HWND> workerOwner{HWND_DESKTOP};
// The owner and the style are atomic because the test thread writes them and the worker thread
// reads them.
std::atomic<ULONG> workerStyle{MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE};

// Thread entry for DosCreateThread; its argument is unused. The check state is read on this
// thread, right after the box, because only the asking thread may read it. The semaphore is posted
// last, so a waiter sees both values already stored.
void askFromWorker(ULONG)
{
    WinCreateMsgQueue(WinInitialize(0), 0);
    workerAnswer =
        WinMessageBox(HWND_DESKTOP, workerOwner, "Continue with remaining files ?", "Tandrel", 0, workerStyle);
    workerCheck = WinQueryMessageBoxCheck();
    DosPostEventSem(answered);
}

// Asks from a worker thread and waits for the answer, the UI thread's loop running.
ULONG askFromAWorker(HWND owner, ULONG style)
{
    workerOwner = owner;
    workerStyle = style;
    ULONG posts = 0;
    // Resetting stops a post left over from an earlier case from ending this wait early.
    DosResetEventSem(answered, &posts);
    workerAnswer = 0;
    // Returns 0 if the thread cannot start, and the callers' MBID_YES checks then fail.
    if (DosCreateThread(nullptr, askFromWorker, 0, 0, 2048000) != NO_ERROR) return 0;
    // Keeps the UI thread's loop running while the box is open, so a box owned by a UI-thread
    // window can be served. The wait that follows makes sure workerCheck has been written before
    // returning.
    desktop::pumpUntil([] { return workerAnswer != 0; });
    DosWaitEventSem(answered, SEM_INDEFINITE_WAIT);
    return workerAnswer;
}

// Here the UI thread does not pump but blocks on the semaphore, and the worker's box must still be
// answered.
TEST_F(WindowMessages, AWorkersMessageBoxIsAnsweredWhileTheUiThreadWaitsOnASemaphore)
{
    HWND client = 0;
    createFrame(&client);
    // Button 77 belongs to the client, so a click on it would reach the client as WM_COMMAND.
    HWND button = WinCreateWindow(client, WC_BUTTON, "Own", WS_VISIBLE, 0, 0, 60, 20, client, HWND_TOP, 77, nullptr,
                                  nullptr);
    ASSERT_EQ(DosCreateEventSem(nullptr, &answered, 0, FALSE), NO_ERROR);
    desktop::answerOnScreen(MBID_YES);
    // A click on the UI thread's own window during the wait is held back.
    desktop::clickLater(button);
    ASSERT_EQ(DosCreateThread(nullptr, askFromWorker, 0, 0, 2048000), NO_ERROR);
    ASSERT_EQ(DosWaitEventSem(answered, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(workerAnswer.load(), MBID_YES);
    // Handles whatever was held back during the wait, so a stray click would show up as a
    // WM_COMMAND record.
    desktop::pumpPending();
    EXPECT_TRUE(received(WM_COMMAND).empty()) << "the UI thread's windows took input during the wait";
}

// A box stands over its owner's frame; a question of the desktop (as a
// copy's worker asks when a file fails) over the program's main frame, so
// that a window manager keeps it above that frame and never minimises it
// alone.
TEST_F(WindowMessages, ABoxStandsOverItsOwnersFrameAndAQuestionOfTheDesktopOverTheMainFrame)
{
    HWND clientOfMain = 0, clientOfOther = 0;
    HWND main = createFrame(&clientOfMain);
    ASSERT_EQ(DosCreateEventSem(nullptr, &answered, 0, FALSE), NO_ERROR);
    struct Case {
        const char* what;
        HWND owner;
        bool fromWorker;
        // A pointer, because other only gets its handle when its case runs, after the list has
        // been built.
        HWND* expected;
    };
    HWND other = 0;
    for (Case c : {Case{"a question of the desktop", HWND_DESKTOP, false, &main},
                   Case{"a worker's question of the desktop", HWND_DESKTOP, true, &main},
                   Case{"a box of another frame's client", 0, false, &other},
                   Case{"a box of the main frame's client", clientOfMain, false, &main}}) {
        SCOPED_TRACE(c.what);
        // An owner of 0 marks the case that makes a second frame and uses its client.
        if (!c.owner) {
            other = createFrame(&clientOfOther);
            c.owner = clientOfOther;
        }
        HWND standsOver = 0;
        desktop::answerOnScreen(MBID_YES);
        // Samples the boxes while one is open. Unless exactly one is shown, standsOver stays 0 and
        // the check fails.
        desktop::whenMessageBoxShown([&] {
            std::vector<present::ShownMessageBox> shown = present::shownMessageBoxes();
            if (shown.size() == 1) standsOver = shown[0].standsOver;
        });
        if (c.fromWorker) {
            ASSERT_EQ(DosCreateThread(nullptr, askFromWorker, 0, 0, 2048000), NO_ERROR);
            ASSERT_EQ(DosWaitEventSem(answered, SEM_INDEFINITE_WAIT), NO_ERROR);
            ULONG posts = 0;
            // Resets for the next worker case, as askFromAWorker would.
            DosResetEventSem(answered, &posts);
            EXPECT_EQ(workerAnswer.load(), MBID_YES);
        } else {
            EXPECT_EQ(WinMessageBox(HWND_DESKTOP, c.owner, "Go on?", "Tandrel", 0, MB_YESNO | MB_ICONQUESTION),
                      MBID_YES);
        }
        EXPECT_EQ(standsOver, *c.expected);
    }
}

constexpr ULONG DLG_HOLDING = 961;

MRESULT holdingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefDlgProc(hwnd, msg, mp1, mp2); }

// While a modal dialog holds the main frame, a box whose owner is that frame
// (or the desktop) stands over the dialog: over the frame it would take no
// input and could stand under the dialog. A worker's question during a run
// under the progress dialog is such a box.
TEST_F(WindowMessages, ABoxOfAWindowThatAModalDialogHoldsStandsOverTheDialog)
{
    HWND client = 0;
    createFrame(&client);
    ASSERT_EQ(DosCreateEventSem(nullptr, &answered, 0, FALSE), NO_ERROR);
    WinRegisterDialogTemplate({DLG_HOLDING, "Copy", 0, FCF_TITLEBAR | FCF_DLGBORDER, 0, 0, 160, 60,
                               {{WC_BUTTON, "Cancel", DID_CANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 4, 4, 40,
                                 14}}});
    struct Case {
        const char* what;
        HWND owner;
        bool fromWorker;
    };
    for (const Case& c : {Case{"a worker's box of the frame's client", client, true},
                          Case{"a worker's box of the desktop", HWND_DESKTOP, true},
                          Case{"a box of the frame's client", client, false}}) {
        SCOPED_TRACE(c.what);
        HWND dialog = 0, standsOver = 0;
        ULONG answer = 0;
        // The box is asked from inside the dialog's callback, so the modal dialog holds the frame
        // the whole time. WinDismissDlg then lets WinDlgBox return.
        desktop::onDialog(DLG_HOLDING, [&](HWND shown) {
            dialog = shown;
            desktop::answerOnScreen(MBID_YES);
            desktop::whenMessageBoxShown([&] {
                std::vector<present::ShownMessageBox> boxes = present::shownMessageBoxes();
                if (boxes.size() == 1) standsOver = boxes[0].standsOver;
            });
            answer = c.fromWorker ? askFromAWorker(c.owner, MB_YESNO | MB_ICONQUESTION)
                                  : WinMessageBox(HWND_DESKTOP, c.owner, "Go on?", "Tandrel", 0, MB_YESNO);
            WinDismissDlg(shown, DID_OK);
        });
        WinDlgBox(HWND_DESKTOP, client, holdingProc, 0, DLG_HOLDING, nullptr);
        EXPECT_EQ(answer, MBID_YES);
        ASSERT_NE(dialog, 0u);
        EXPECT_EQ(standsOver, dialog);
    }
}

// A box with MB_SAMEFORREMAINING shows the check box, unchecked; the asking
// thread reads how it was left, on screen or from the scripted desktop. A box
// without one reads FALSE.
TEST_F(WindowMessages, TheCheckBoxForTheRemainingFilesIsReadByTheThreadThatAsked)
{
    HWND client = 0;
    createFrame(&client);
    ASSERT_EQ(DosCreateEventSem(nullptr, &answered, 0, FALSE), NO_ERROR);
    constexpr ULONG WITH_CHECK = MB_YESNO | MB_ICONQUESTION | MB_SAMEFORREMAINING;
    struct Case {
        const char* what;
        ULONG style;
        bool onScreen, fromWorker, check;
        BOOL read;
    };
    // Fields after the name: style, onScreen (shown and answered on screen, or scripted through
    // answerNextMessageBox), fromWorker, the check the answer gives, and the expected read. For
    // example, "no check box, scripted" asks for the check but expects FALSE because MB_YESNO
    // lacks MB_SAMEFORREMAINING.
    const Case cases[] = {
        {"checked, on screen", WITH_CHECK, true, false, true, TRUE},
        {"left alone, on screen", WITH_CHECK, true, false, false, FALSE},
        {"checked, a worker's on screen", WITH_CHECK, true, true, true, TRUE},
        {"left alone, a worker's on screen", WITH_CHECK, true, true, false, FALSE},
        {"checked, scripted", WITH_CHECK, false, false, true, TRUE},
        {"checked, a worker's scripted", WITH_CHECK, false, true, true, TRUE},
        {"no check box, scripted", MB_YESNO, false, false, true, FALSE},
        {"no check box, on screen", MB_YESNO, true, false, true, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop::start();
        // Stays "none seen" if no box is ever shown, so the label check fails.
        std::string checkBox = "none seen";
        if (c.onScreen) {
            desktop::answerOnScreen(MBID_YES, c.check);
            desktop::whenMessageBoxShown([&] {
                std::vector<present::ShownMessageBox> boxes = present::shownMessageBoxes();
                if (boxes.size() == 1) checkBox = boxes[0].checkBox;
            });
        } else {
            desktop::answerNextMessageBox(MBID_YES, c.check);
        }
        BOOL read = FALSE;
        if (c.fromWorker) {
            EXPECT_EQ(askFromAWorker(client, c.style), MBID_YES);
            read = workerCheck;
        } else {
            EXPECT_EQ(WinMessageBox(HWND_DESKTOP, client, "Go on?", "Tandrel", 0, c.style), MBID_YES);
            read = WinQueryMessageBoxCheck();
        }
        EXPECT_EQ(read, c.read);
        if (c.onScreen) {
            // The label is expected only when the style carries MB_SAMEFORREMAINING, and an empty
            // string otherwise.
            EXPECT_EQ(checkBox, c.style & MB_SAMEFORREMAINING ? "&Do the same for the remaining files" : "");
        }
    }
}

// A worker's question over a window is ended by WinEndMessageBoxes with the
// answer of its Esc key, and its thread goes on; a box over another window
// stays.
TEST_F(WindowMessages, EndingTheBoxesOfAWindowAnswersThemAsEscWould)
{
    HWND client = 0, otherClient = 0;
    createFrame(&client);
    createFrame(&otherClient);
    ASSERT_EQ(DosCreateEventSem(nullptr, &answered, 0, FALSE), NO_ERROR);
    // With no answer scripted, the box must stay shown until WinEndMessageBoxes ends it, as the
    // checks below require.
    desktop::answerOnScreen(0);
    EXPECT_FALSE(WinEndMessageBoxes(client)) << "no box was open";
    // The globals are set by hand instead of through askFromAWorker, because this test pumps only
    // until the box is shown, not until it is answered.
    workerOwner = client;
    workerStyle = MB_YESNO | MB_ICONQUESTION | MB_SAMEFORREMAINING;
    workerAnswer = 0;
    ASSERT_EQ(DosCreateThread(nullptr, askFromWorker, 0, 0, 2048000), NO_ERROR);
    ASSERT_TRUE(desktop::pumpUntil([] { return present::shownMessageBoxes().size() == 1; }));
    // Asking for another window's boxes returns FALSE, and that box must still be shown after
    // pumping.
    EXPECT_FALSE(WinEndMessageBoxes(otherClient));
    desktop::pumpPending();
    EXPECT_EQ(present::shownMessageBoxes().size(), 1u) << "a box of another window was ended";
    EXPECT_TRUE(WinEndMessageBoxes(client));
    EXPECT_EQ(DosWaitEventSem(answered, SEM_INDEFINITE_WAIT), NO_ERROR);
    // Esc on a Yes/No box is expected to answer MBID_NO. The check then reads FALSE even though
    // the style asked for the check box.
    EXPECT_EQ(workerAnswer.load(), MBID_NO);
    EXPECT_EQ(workerCheck.load(), FALSE);
    EXPECT_TRUE(present::shownMessageBoxes().empty());
}

}  // namespace
