/*
 * Checks dialogs built from registered templates and shown through WinDlgBox. The test hook
 * desktop::onDialog runs a response while the dialog is up, and the response acts on the controls
 * and ends by dismissing the dialog. formProc records WM_COMMAND and WM_CONTROL into the global
 * dialogEvents and passes every message on to the default dialog procedure. Further fixtures check
 * how static texts and labels are cut in the middle or wrapped to fit their width, and how long
 * paths in message boxes are broken into lines that fit on the screen.
 */
#include "platform/win/Presentation.h"
#include "platform/win/WindowRecord.h"
#include "tests/support/WindowFixture.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr ULONG DLG_FORM = 901;
constexpr ULONG ID_ENTRY = 10, ID_LIST = 11, ID_RADIO_A = 12, ID_RADIO_B = 13, ID_CHECK = 14, ID_TEXT = 15;

// This is global because formProc is a plain procedure with no context argument. SetUp clears it
// for each test.
std::vector<std::pair<ULONG, ULONG>> dialogEvents;  // (message, id or notification)

MRESULT formProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND) dialogEvents.push_back({msg, SHORT1FROMMP(mp1)});
    // The control id goes in the high 16 bits and the notification in the low 16, so the list's
    // LN_ENTER matches (ID_LIST << 16) | LN_ENTER below.
    if (msg == WM_CONTROL) dialogEvents.push_back({msg, (ULONG(SHORT1FROMMP(mp1)) << 16) | SHORT2FROMMP(mp1)});
    // Passing every message on keeps the default dialog handling, such as Enter, Escape and
    // dismissal, working after the event is recorded.
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class Dialogs : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dialogEvents.clear();
        // All positions and sizes are in dialog units, with y counted up from the dialog's bottom:
        // OK at y 3 is the lowest control and the entry field at y 100 the highest.
        WinRegisterDialogTemplate(
            {DLG_FORM, "Form", 0, FCF_TITLEBAR | FCF_DLGBORDER, 20, 20, 200, 120,
             {{WC_BUTTON, "OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 3, 3, 40, 14},
              {WC_BUTTON, "Cancel", DID_CANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 48, 3, 40, 14},
              {WC_ENTRYFIELD, "", ID_ENTRY, ES_MARGIN | WS_VISIBLE | WS_TABSTOP, 6, 100, 100, 8},
              {WC_LISTBOX, "", ID_LIST, WS_VISIBLE | WS_TABSTOP, 6, 24, 90, 60},
              {WC_BUTTON, "~Alpha", ID_RADIO_A, BS_AUTORADIOBUTTON | WS_VISIBLE, 110, 70, 80, 10},
              {WC_BUTTON, "~Beta", ID_RADIO_B, BS_AUTORADIOBUTTON | WS_VISIBLE, 110, 60, 80, 10},
              {WC_BUTTON, "Check", ID_CHECK, BS_AUTOCHECKBOX | WS_VISIBLE, 110, 48, 80, 10},
              {WC_STATIC, "Text", ID_TEXT, SS_TEXT | DT_LEFT | WS_VISIBLE, 110, 30, 80, 8}}});
    }

    // With no owner given, a fresh frame's client becomes the owner. WinDlgBox returns the value
    // given to WinDismissDlg, so respond must end the dialog, directly or through Enter or Escape.
    ULONG run(std::function<void(HWND)> respond, HWND owner = 0)
    {
        HWND client = 0;
        if (!owner) createFrame(&client);
        desktop::onDialog(DLG_FORM, std::move(respond));
        return WinDlgBox(HWND_DESKTOP, owner ? owner : client, formProc, 0, DLG_FORM, nullptr);
    }
};

TEST_F(Dialogs, ControlsStandWhereTheTemplatePutsThemCountingUpFromTheBottom)
{
    run([](HWND dialog) {
        SWP box = desktop::positionOf(dialog);
        EXPECT_EQ(box.cx, desktop::dialogUnitsX(200));
        struct Expected {
            ULONG id;
            int x, y, cx, cy;
        };
        for (Expected e : {Expected{DID_OK, 3, 3, 40, 14}, Expected{ID_ENTRY, 6, 100, 100, 8},
                           Expected{ID_RADIO_A, 110, 70, 80, 10}}) {
            HWND control = WinWindowFromID(dialog, e.id);
            SWP swp = desktop::positionOf(control);
            EXPECT_EQ(swp.x, desktop::dialogUnitsX(e.x)) << e.id;
            EXPECT_EQ(swp.y, desktop::dialogUnitsY(e.y)) << e.id;
            EXPECT_EQ(swp.cx, desktop::dialogUnitsX(e.cx)) << e.id;
            // On screen, y counts from the top: the template's bottom row stands lowest.
            desktop::ShownRect shown = desktop::shownRect(control);
            // The shown rectangle counts y down from the top, so a control's shown y is the box
            // height minus its bottom-up top edge, y + cy.
            EXPECT_EQ(shown.y, box.cy - (swp.y + swp.cy)) << e.id;
            EXPECT_TRUE(shown.visible) << e.id;
        }
        // OK is lowest in the template, so its top-down y is larger than the entry field's.
        EXPECT_GT(desktop::shownRect(WinWindowFromID(dialog, DID_OK)).y,
                  desktop::shownRect(WinWindowFromID(dialog, ID_ENTRY)).y);
        EXPECT_TRUE(desktop::isModal(dialog));
        WinDismissDlg(dialog, 5);
    });
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonAndEscapeCancels)
{
    ULONG result = run([](HWND dialog) {
        HWND entry = WinWindowFromID(dialog, ID_ENTRY);
        WinSetFocus(HWND_DESKTOP, entry);
        // Enter in the entry field presses the BS_DEFAULT button, so formProc's last event is
        // WM_COMMAND with DID_OK.
        desktop::pressEnter(entry);
    });
    EXPECT_EQ(result, DID_OK);
    ASSERT_FALSE(dialogEvents.empty());
    EXPECT_EQ(dialogEvents.back(), (std::pair<ULONG, ULONG>{WM_COMMAND, DID_OK}));

    result = run([](HWND dialog) { desktop::pressEscape(WinWindowFromID(dialog, ID_ENTRY)); });
    EXPECT_EQ(result, DID_CANCEL);
    EXPECT_EQ(dialogEvents.back(), (std::pair<ULONG, ULONG>{WM_COMMAND, DID_CANCEL}));
}

// The keys go back where they went before the dialog, not to its owner: the
// list the user was in still takes Ctrl+End.
TEST_F(Dialogs, FocusReturnsToTheWindowThatHadItBefore)
{
    HWND client = 0;
    createFrame(&client);
    HWND list = WinCreateWindow(client, WC_LISTBOX, "", WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 80, client, HWND_TOP, 77,
                                nullptr, nullptr);
    ASSERT_NE(list, 0u);
    WinSetFocus(HWND_DESKTOP, list);
    // Passing client as owner keeps run from creating another frame. The focus must come back to
    // the list, not to that owner.
    run([](HWND dialog) { desktop::pressEnter(WinWindowFromID(dialog, ID_ENTRY)); }, client);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), list);
}

TEST_F(Dialogs, AListBoxReportsEnterOnDoubleClickAndOnTheEnterKey)
{
    ULONG result = run([](HWND dialog) {
        HWND list = WinWindowFromID(dialog, ID_LIST);
        for (const char* item : {"gamma", "Alpha", "beta"})
            WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_SORTASCENDING)), MPFROMP(item));
        char text[16] = "";
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof text), text);
        EXPECT_STREQ(text, "beta");
        // A double-click selects item 2 and sends LN_ENTER. pumpPending delivers the queued
        // notification before the selection is read.
        desktop::doubleClickItem(list, 2);
        desktop::pumpPending();
        EXPECT_EQ(
            SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)), 2);
        WinSetFocus(HWND_DESKTOP, list);
        // Enter in the list is the second LN_ENTER. The checks below require that it never reaches
        // the default button as a WM_COMMAND.
        desktop::pressEnter(list);
        desktop::pumpPending();
        WinDismissDlg(dialog, 1);
    });
    EXPECT_EQ(result, 1u);
    int enters = 0;
    for (auto [msg, what] : dialogEvents)
        if (msg == WM_CONTROL && what == ((ID_LIST << 16) | LN_ENTER)) ++enters;
    EXPECT_EQ(enters, 2);
    for (auto [msg, what] : dialogEvents) EXPECT_NE(msg, WM_COMMAND) << "Enter in the list pressed a button";
}

TEST_F(Dialogs, AutomaticRadioButtonsKeepOneOnAndCheckBoxesToggle)
{
    run([](HWND dialog) {
        HWND alpha = WinWindowFromID(dialog, ID_RADIO_A), beta = WinWindowFromID(dialog, ID_RADIO_B);
        HWND check = WinWindowFromID(dialog, ID_CHECK);
        // Alpha is set on directly. The click on beta must then turn alpha off, since only one
        // automatic radio button in the group stays on.
        WinSendMsg(alpha, BM_SETCHECK, MPFROMSHORT(1), nullptr);
        desktop::click(beta);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(alpha, BM_QUERYCHECK, nullptr, nullptr)), 0u);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(beta, BM_QUERYCHECK, nullptr, nullptr)), 1u);
        desktop::click(beta);  // clicking the one that is on keeps it on
        EXPECT_EQ(LONGFROMMR(WinSendMsg(beta, BM_QUERYCHECK, nullptr, nullptr)), 1u);
        desktop::click(check);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, nullptr, nullptr)), 1u);
        desktop::click(check);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, nullptr, nullptr)), 0u);

        HWND entry = WinWindowFromID(dialog, ID_ENTRY);
        WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(5), nullptr);
        // With a limit of 5, only abcde of the typed text is kept.
        desktop::typeText(entry, "abcdefgh");
        char text[32];
        WinQueryWindowText(entry, sizeof text, text);
        EXPECT_STREQ(text, "abcde");
        WinDismissDlg(dialog, 1);
    });
}

constexpr ULONG DLG_POPUP = 902;

TEST_F(Dialogs, APopUpWhoseParentIsItsOwnerLeavesTheOwnerWorking)
{
    HWND client = 0;
    createFrame(&client);
    WinSetWindowPos(WinQueryWindow(client, QW_PARENT), HWND_TOP, 0, 0, 400, 300, SWP_SIZE);
    HWND ownerButton = WinCreateWindow(client, WC_BUTTON, "Owner's", WS_VISIBLE, 300, 10, 80, 24, client, HWND_TOP,
                                       4242, nullptr, nullptr);
    // Passing client as WinDlgBox's parent makes this a child of the owner rather than a modal
    // dialog.
    WinRegisterDialogTemplate({DLG_POPUP, "Functions", WS_CLIPSIBLINGS | WS_SAVEBITS, 0, 0, 0, 50, 40,
                               {{WC_BUTTON, "~Select", 2002, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP,
                                 0, 0, 50, 14}}});
    desktop::onDialog(DLG_POPUP, [&](HWND popup) {
        EXPECT_EQ(WinQueryWindow(popup, QW_PARENT), client);
        EXPECT_FALSE(desktop::isModal(popup));
        // The owner's button must still take a click while the pop-up is shown. pumpUntil runs
        // messages until client has received the resulting WM_COMMAND.
        desktop::click(ownerButton);
        EXPECT_TRUE(desktop::pumpUntil([] { return !WindowTest::received(WM_COMMAND).empty(); }));
        WinDismissDlg(popup, FALSE);
    });
    WinDlgBox(client, client, formProc, 0, DLG_POPUP, nullptr);
    auto commands = received(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // 4242 is the id ownerButton was created with.
    EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), 4242);
}

class StaticTexts : public WindowTest {
protected:
    // A centred, word-breaking text three lines high, as the main window's summaries.
    HWND createSummary(const std::string& text, LONG width)
    {
        HWND client = 0;
        // A 1200-wide frame lets the summary be widened up to 1150 later without being clipped by
        // its parent.
        HWND frame = createFrame(&client);
        WinSetWindowPos(frame, HWND_TOP, 0, 0, 1200, 300, SWP_SIZE);
        HWND summary = WinCreateWindow(client, WC_STATIC, text.c_str(), WS_VISIBLE | SS_TEXT | DT_CENTER | DT_WORDBREAK,
                                       0, 0, width, 3 * lineHeight, client, HWND_TOP, 20, nullptr, nullptr);
        // Pumping lets the control lay out its text before shown() reads what it displays.
        desktop::pumpPending();
        return summary;
    }

    // Reads the text as presented, which can differ from the window text after cutting or
    // wrapping.
    static std::string shown(HWND window) { return present::shownText(*win::findWindow(window)); }

    static std::vector<std::string> linesOf(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static bool endsWith(const std::string& text, const std::string& end)
    {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    LONG lineHeight = 20;
};

// 258 characters: a path much wider than a third of the window.
std::string longPath()
{
    // 240 characters of repeated directories, 17 for the leaf name and one 'z' of padding make
    // 258.
    std::string path = "C:\\home\\me";
    while (path.size() < 240) path += "\\some\\very\\long\\path";
    path.resize(240);
    path += "\\deepest-leaf.txt";
    path.resize(258, 'z');
    return path;
}

constexpr const char* ELLIPSIS = "\xE2\x80\xA6";

TEST_F(StaticTexts, ALongLineIsCutInTheMiddleSoTheLinesAfterItStillShow)
{
    std::string path = longPath();
    ASSERT_EQ(path.size(), 258u);
    std::string text = path + "\n12 files\n34567 bytes";
    HWND summary = createSummary(text, 200);

    std::vector<std::string> lines = linesOf(shown(summary));
    ASSERT_EQ(lines.size(), 3u) << shown(summary);
    // The first line keeps its start and its last six characters, f.txtz, with the cut mark
    // between them, and is shorter than the path, while the other two lines show whole.
    EXPECT_NE(lines[0].find(ELLIPSIS), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].rfind("C:\\home", 0), 0u) << lines[0];
    EXPECT_TRUE(endsWith(lines[0], path.substr(path.size() - 6))) << lines[0];
    EXPECT_LT(lines[0].size(), path.size());
    EXPECT_EQ(lines[1], "12 files");
    EXPECT_EQ(lines[2], "34567 bytes");

    // A resize cuts the line again for the new width, both ways.
    WinSetWindowPos(summary, HWND_TOP, 0, 0, 1150, 3 * lineHeight, SWP_SIZE);
    desktop::pumpPending();
    std::vector<std::string> wider = linesOf(shown(summary));
    ASSERT_EQ(wider.size(), 3u);
    EXPECT_GT(wider[0].size(), lines[0].size());
    WinSetWindowPos(summary, HWND_TOP, 0, 0, 200, 3 * lineHeight, SWP_SIZE);
    desktop::pumpPending();
    // Narrowing back to 200 gives the same lines as at first, so each cut is made again from the
    // whole text, not from the previous cut.
    EXPECT_EQ(linesOf(shown(summary)), lines);
}

TEST_F(StaticTexts, ALabelWiderThanItsControlIsCutInTheMiddleAndWholeInItsToolTip)
{
    HWND client = 0;
    HWND frame = createFrame(&client);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 1200, 300, SWP_SIZE);
    const std::string label = "All C:\\home\\me\\projects\\tandrel\\some\\deeper\\directory newer than D:\\B";
    struct Case {
        PCSZ windowClass;
        ULONG style;
    };
    ULONG id = 30;
    // The same label goes into an automatic radio button, an automatic check box and a
    // left-aligned static text, with ids 30, 31 and 32.
    for (Case c : {Case{WC_BUTTON, BS_AUTORADIOBUTTON | WS_VISIBLE}, Case{WC_BUTTON, BS_AUTOCHECKBOX | WS_VISIBLE},
                   Case{WC_STATIC, SS_TEXT | DT_LEFT | WS_VISIBLE}}) {
        HWND control = WinCreateWindow(client, c.windowClass, label.c_str(), c.style, 0, 0, 300, lineHeight, client,
                                       HWND_TOP, id++, nullptr, nullptr);
        desktop::pumpPending();
        std::string cut = shown(control);
        EXPECT_NE(cut.find(ELLIPSIS), std::string::npos) << cut;
        EXPECT_EQ(cut.rfind("All C:\\", 0), 0u) << cut;
        // A button keeps the short words between the paths whole.
        EXPECT_TRUE(endsWith(cut, c.windowClass == WC_BUTTON ? "directory newer than D:\\B" : "newer than D:\\B"))
            << cut;
        // While the label is cut, its tool tip holds the whole label.
        EXPECT_EQ(present::toolTipOf(*win::findWindow(control)), label);
        // Wide enough, it shows whole again, with no tool tip.
        WinSetWindowPos(control, HWND_TOP, 0, 0, 1150, lineHeight, SWP_SIZE);
        desktop::pumpPending();
        EXPECT_EQ(shown(control), label);
        EXPECT_EQ(present::toolTipOf(*win::findWindow(control)), "");
    }
}

TEST_F(StaticTexts, TextsThatFitShowAsGivenAndOneLineIsLeftToWrapAtBlanks)
{
    struct Case {
        const char* text;
        LONG width;
    };
    for (Case c : {Case{"C:\\home\\me\n12 files\n34567 bytes", 400},
                   Case{"Comparing the two directories may take a while on a slow disk", 120},
                   Case{"C:\\home\\me\\some\\very\\long\\path\\without\\blanks\\that\\wraps\\where\\it\\can", 120}}) {
        HWND summary = createSummary(c.text, c.width);
        // A single line too wide for 120 is not cut; the shown text stays as given, even in the
        // third case, which has no blank to wrap at.
        EXPECT_EQ(shown(summary), c.text);
    }
}


class MessageBoxes : public WindowTest {};

// A path of `length` characters whose directories are separated by `separator`.
std::string pathOf(const std::string& root, char separator, size_t length)
{
    std::string path = root;
    // Directory names alternate between documents and projects until the path reaches at least
    // length.
    for (int i = 0; path.size() < length; ++i) path += separator + std::string(i % 2 ? "projects" : "documents");
    // Keeps length - 9 characters so the separator and name.txt, 9 characters together, bring it
    // back to length: 241 + 9 = 250.
    path.resize(length - 9);
    // Replacing a trailing separator avoids two separators in a row before name.txt.
    if (path.back() == separator) path.back() = 'x';
    return path + separator + "name.txt";
}

TEST_F(MessageBoxes, LongPathsWrapAtTheirSeparatorsAndShowWholeInsideTheScreen)
{
    HWND client = 0;
    createFrame(&client);
    struct Case {
        const char* what;
        std::string source, target;
        bool breaksAtSeparators;
    };
    const Case cases[] = {
        {"backslashes", pathOf("C:\\very\\long", '\\', 250), pathOf("D:\\backup", '\\', 250), true},
        {"slashes", pathOf("/home/me", '/', 250), pathOf("/mnt/backup", '/', 250), true},
        {"names like markup", pathOf("C:\\<b>bold</b>", '\\', 250), pathOf("D:\\a&b", '\\', 250), true},
        {"one name with no separator", "C:\\" + std::string(247, 'n'), "D:\\" + std::string(247, 'm'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.source.size(), 250u);
        ASSERT_EQ(c.target.size(), 250u);
        std::string text = "Couldn't copy " + c.source + " to " + c.target + ". Continue with remaining files ?";
        std::vector<present::ShownMessageBox> seen;
        std::string copied;
        // The box will be answered No. The callback runs while the box is up, pumps so it is laid
        // out, then captures the shown boxes and what copying from the box gives.
        desktop::answerOnScreen(MBID_NO);
        desktop::whenMessageBoxShown([&] {
            desktop::pumpPending();
            seen = present::shownMessageBoxes();
            copied = present::copyFromMessageBox();
        });
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), "Tandrel", 0,
                                MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE),
                  MBID_NO);
        ASSERT_EQ(seen.size(), 1u);
        const present::ShownMessageBox& box = seen[0];
        EXPECT_EQ(box.text, text) << "the box shows the text as the program gave it";
        std::string joined;
        for (const std::string& line : box.lines) joined += line;
        // Joining the lines gives the text back, so breaking a line neither drops nor adds
        // characters.
        EXPECT_EQ(joined, text);
        EXPECT_LE(box.widestLine, box.labelWidth) << "a line runs past the box's edge";
        EXPECT_LE(box.linesHeight, box.labelHeight) << "the box is not tall enough for its lines";
        EXPECT_TRUE(box.labelInsideBox);
        EXPECT_TRUE(box.boxInsideScreen);
        EXPECT_GT(box.lines.size(), 4u);
        // Lines end at a separator or a blank, never inside a name.
        if (c.breaksAtSeparators) {
            // Every line but the last must end in a blank or a separator. The one-name case is
            // left out, since it can only break inside that name.
            for (size_t i = 0; i + 1 < box.lines.size(); ++i)
                EXPECT_NE(std::string(" \\/").find(box.lines[i].back()), std::string::npos) << box.lines[i];
        }
        // Copying the box gives the text without the marks that let it wrap.
        EXPECT_EQ(copied, text);
        EXPECT_EQ(desktop::messageBoxes().back().text, text);
    }
}

}  // namespace
