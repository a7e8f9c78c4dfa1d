// Dialogs and message boxes as a window manager handles them (run under
// xvfb-run): openbox manages the screen while these tests run; what the
// windows ask of it and what it does with them is read with xprop and
// driven with xdotool. A message box with two long paths is photographed
// for a look.
#include "WindowManager.h"
#include "platform/win/Presentation.h"
#include "tests/support/WindowFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr ULONG DLG_OWNED = 970;
constexpr const char* OWNER_TITLE = "Owner frame";
constexpr const char* BOX_TITLE = "Copy failed";

std::string wmState(const std::string& window)
{
    std::string state = output("xprop -id " + window + " WM_STATE");
    size_t at = state.find("window state: ");
    return at == std::string::npos ? std::string() : firstLine(state.substr(at + 14));
}

// Openbox is started once for these tests and ended after them.
class DialogWindows : public WindowTest {
protected:
    static void SetUpTestSuite() { openbox = startOpenbox(); }
    static void TearDownTestSuite()
    {
        endOpenbox(openbox);
        openbox = 0;
    }

    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_NE(openbox, 0) << "openbox could not be started";
        ASSERT_TRUE(desktop::pumpUntil(openboxRuns)) << "openbox never took the screen";
    }
    void TearDown() override
    {
        if (frame_) WinDestroyWindow(frame_);
        if (bystander_) WinDestroyWindow(bystander_);
        WindowTest::TearDown();
    }

    // The program's main frame, shown and managed; its client in `client_`.
    std::string showOwner()
    {
        frame_ = createFrame(&client_, FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON);
        WinSetWindowText(frame_, OWNER_TITLE);
        WinSetWindowPos(frame_, HWND_TOP, 40, 40, 760, 480, SWP_SIZE | SWP_MOVE);
        return managedWindow(OWNER_TITLE);
    }

    // Another frame of the program, beside the main one.
    std::string showBystander()
    {
        HWND client = 0;
        bystander_ = createFrame(&client, FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SYSMENU);
        WinSetWindowText(bystander_, "Other frame");
        WinSetWindowPos(bystander_, HWND_TOP, 600, 300, 300, 200, SWP_SIZE | SWP_MOVE);
        return managedWindow("Other frame");
    }

    // Gives the frame the keyboard as a click on it would; true once the
    // program knows it has it.
    static bool activate(const std::string& window, HWND frame)
    {
        output("xdotool windowactivate " + window);
        return desktop::pumpUntil([&] { return present::activeWindow() == frame; });
    }

    static pid_t openbox;
    HWND frame_ = 0;
    HWND client_ = 0;
    HWND bystander_ = 0;
};

pid_t DialogWindows::openbox = 0;

// What openbox was asked for and did with a dialog or box over the frame.
struct Handling {
    std::string window;
    unsigned long transientFor = 0;
    std::vector<unsigned long> motifHints;  // flags, functions, decorations, ...
    std::string allowedActions;
    bool minimisedWithItsOwner = false;
    bool restoredWithItsOwner = false;
};

// Reads the window's hints, then minimises it as its title bar's button
// would and brings its owner back.
Handling handle(const std::string& title, const std::string& owner)
{
    Handling seen;
    seen.window = managedWindow(title);
    if (seen.window.empty()) return seen;
    std::vector<unsigned long> transientFor = numbers("-id " + seen.window, "WM_TRANSIENT_FOR");
    seen.transientFor = transientFor.empty() ? 0 : transientFor[0];
    seen.motifHints = numbers("-id " + seen.window, "_MOTIF_WM_HINTS");
    seen.allowedActions = output("xprop -id " + seen.window + " _NET_WM_ALLOWED_ACTIONS");
    output("xdotool windowminimize " + seen.window);
    // Openbox marks the two windows one after the other: the owner is read
    // until it is marked too, within the bound.
    seen.minimisedWithItsOwner =
        desktop::pumpUntil([&] { return wmState(seen.window) == "Iconic" && wmState(owner) == "Iconic"; });
    output("xdotool windowactivate " + owner);
    seen.restoredWithItsOwner =
        desktop::pumpUntil([&] { return wmState(owner) == "Normal" && wmState(seen.window) == "Normal"; });
    return seen;
}

// The motif hints' bits for minimising and maximising: functions, then the title bar's buttons.
constexpr unsigned long MOTIF_FUNCTIONS_MINIMISE_MAXIMISE = 0x08 | 0x10;
constexpr unsigned long MOTIF_DECORATIONS_MINIMISE_MAXIMISE = 0x20 | 0x40;

TEST_F(DialogWindows, ADialogOrMessageBoxStandsOverItsOwnerAndIsNeverMinimisedAlone)
{
    std::string owner = showOwner();
    ASSERT_FALSE(owner.empty()) << "the frame was never managed";
    // The user works in the main frame; another frame stands beside it.
    std::string bystander = showBystander();
    ASSERT_FALSE(bystander.empty()) << "the other frame was never managed";
    ASSERT_TRUE(activate(owner, frame_));
    WinRegisterDialogTemplate({DLG_OWNED, "Owned dialog", 0, FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, 0, 160, 60,
                               {{WC_BUTTON, "OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 4, 4,
                                 40, 14}}});
    struct Case {
        const char* what;
        const char* title;
        ULONG answer;  // the button that closes a box; 0 for the dialog
        std::function<void()> open;
    };
    const Case cases[] = {
        // The failure questions of a copy name the desktop as their owner:
        // such a box stands over the frame the user works in.
        {"a message box of the desktop", BOX_TITLE, MBID_YES,
         [&] {
             WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Continue with remaining files ?", BOX_TITLE, 0,
                           MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
         }},
        {"a message box of the frame's client", BOX_TITLE, MBID_OK,
         [&] { WinMessageBox(HWND_DESKTOP, client_, "Not enough room.", BOX_TITLE, 0, MB_OK | MB_ICONEXCLAMATION); }},
        {"a dialog of the frame's client", "Owned dialog", 0,
         [&] { WinDlgBox(HWND_DESKTOP, client_, WinDefDlgProc, 0, DLG_OWNED, nullptr); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handling seen;
        if (c.answer) {
            desktop::answerOnScreen(c.answer);
            desktop::whenMessageBoxShown([&] { seen = handle(c.title, owner); });
        } else {
            desktop::onDialog(DLG_OWNED, [&](HWND dialog) {
                seen = handle(c.title, owner);
                WinDismissDlg(dialog, DID_OK);
            });
        }
        c.open();
        ASSERT_FALSE(seen.window.empty()) << "never managed";
        EXPECT_EQ(seen.transientFor, std::stoul(owner)) << "not a transient of the main frame";
        ASSERT_GE(seen.motifHints.size(), 3u);
        EXPECT_EQ(seen.motifHints[1] & MOTIF_FUNCTIONS_MINIMISE_MAXIMISE, 0u) << "offers to minimise or maximise";
        EXPECT_EQ(seen.motifHints[2] & MOTIF_DECORATIONS_MINIMISE_MAXIMISE, 0u) << "asks for those buttons";
        EXPECT_EQ(seen.allowedActions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << seen.allowedActions;
        // Openbox offers every dialog a minimise button whatever the hints
        // ask; minimising a transient minimises its owner with it.
        EXPECT_TRUE(seen.minimisedWithItsOwner) << "minimised alone, leaving its owner shown and blocked";
        EXPECT_TRUE(seen.restoredWithItsOwner);
    }
}

// A path of 250 characters whose directories are separated by backslashes.
std::string longPath(const std::string& root)
{
    std::string path = root;
    for (int i = 0; path.size() < 241; ++i) path += std::string("\\") + (i % 2 ? "projects" : "documents");
    path.resize(241);
    if (path.back() == '\\') path.back() = 'x';
    return path + "\\name.txt";
}

TEST_F(DialogWindows, AFailureQuestionWithTwoLongPathsShowsThemWhole)
{
    ASSERT_FALSE(showOwner().empty());
    std::string source = longPath("C:\\very\\long"), target = longPath("D:\\backup");
    ASSERT_EQ(source.size(), 250u);
    std::string text = "Couldn't copy " + source + " to " + target + ". Continue with remaining files ?";
    std::vector<present::ShownMessageBox> seen;
    int colours = 0;
    desktop::answerOnScreen(MBID_NO);
    desktop::whenMessageBoxShown([&] {
        ASSERT_FALSE(managedWindow(BOX_TITLE).empty());
        desktop::pumpPending();
        seen = present::shownMessageBoxes();
        colours = desktop::grabScreen(screenshotPath("tandrel-message-box-long-paths.png"));
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), BOX_TITLE, 0,
                            MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE),
              MBID_NO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, text);
    EXPECT_LE(seen[0].widestLine, seen[0].labelWidth) << "a line runs past the box's edge";
    EXPECT_LE(seen[0].linesHeight, seen[0].labelHeight);
    EXPECT_TRUE(seen[0].labelInsideBox);
    EXPECT_TRUE(seen[0].boxInsideScreen);
    EXPECT_GT(colours, 8) << "the screen shows nothing";
}

}  // namespace
