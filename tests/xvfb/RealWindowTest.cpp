// Real windows on an X server (run under xvfb-run): a dialog built from a
// template and a container with a few rows, photographed for a look; a
// summary text and a container laid out with the server's own fonts.
#include "platform/win/Presentation.h"
#include "platform/win/WindowRecord.h"
#include "tests/support/DetailView.h"
#include "tests/support/WindowFixture.h"

#include <cstddef>
#include <cstdlib>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr ULONG DLG_SHOWCASE = 950;

std::string screenshotPath(const std::string& name)
{
    const char* dir = std::getenv("TANDREL_SCREENSHOT_DIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

MRESULT showcaseProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_INITDLG) {
        HWND list = WinWindowFromID(hwnd, 20);
        for (const char* item : {"..", "docs", "src", "tests"})
            WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(item));
        WinSendDlgItemMsg(hwnd, 12, BM_SETCHECK, MPFROMSHORT(1), nullptr);
        WinSendDlgItemMsg(hwnd, 30, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                          MPFROMLONG(40));
        WinSetDlgItemText(hwnd, 10, "*.cpp");
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class RealWindows : public WindowTest {};

TEST_F(RealWindows, ADialogFromATemplateAndAContainerShowOnScreen)
{
    HWND client = 0;
    HWND frame = createFrame(&client, FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SYSMENU);
    WinSetWindowText(frame, "Tandrel - 0 selected");
    WinSetWindowPos(frame, HWND_TOP, 40, 40, 760, 420, SWP_SIZE | SWP_MOVE);
    HWND view = createDetailView(client, 257, 760, 420);
    const char* names[] = {"Makefile", "README.TXT", "main.cpp", "pairs.cpp", "view.cpp"};
    for (int i = 0; i < 5; ++i)
        insertTestRow(view, names[i], 1000u * (i + 1) + 17, CDATE{static_cast<UCHAR>(10 + i), 3, 2026},
                      CTIME{13, static_cast<UCHAR>(40 + i), 58, 0});
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    desktop::clickRow(view, 1);
    desktop::clickRow(view, 3);
    desktop::pumpPending();

    WinRegisterDialogTemplate(
        {DLG_SHOWCASE, "Showcase", 0, FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 0, 0, 200, 130,
         {{WC_BUTTON, "OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 4, 4, 40, 14},
          {WC_BUTTON, "Cancel", DID_CANCEL, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 50, 4, 40, 14},
          {WC_STATIC, "File Mask", 999, SS_GROUPBOX | WS_VISIBLE, 4, 100, 100, 26},
          {WC_ENTRYFIELD, "", 10, ES_MARGIN | WS_VISIBLE | WS_TABSTOP, 10, 106, 88, 9},
          {WC_BUTTON, "Show ~all", 12, BS_AUTORADIOBUTTON | WS_VISIBLE, 110, 112, 86, 10},
          {WC_BUTTON, "Show all ~mismatches", 13, BS_AUTORADIOBUTTON | WS_VISIBLE, 110, 102, 86, 10},
          {WC_BUTTON, "Compare by si~ze", 14, BS_AUTOCHECKBOX | WS_VISIBLE, 110, 88, 86, 10},
          {WC_LISTBOX, "", 20, WS_VISIBLE | WS_TABSTOP, 4, 40, 100, 56},
          {WC_STATIC, "Progress", 21, SS_TEXT | DT_CENTER | WS_VISIBLE, 110, 60, 86, 8},
          {WC_SLIDER, "", 30, SLS_HORIZONTAL | SLS_READONLY | SLS_RIBBONSTRIP | WS_VISIBLE, 110, 44, 86, 10, nullptr, 0,
           false, 100}}});
    int colours = 0;
    desktop::onDialog(DLG_SHOWCASE, [&](HWND dialog) {
        desktop::pumpPending();
        colours = desktop::grabScreen(screenshotPath("tandrel-dialog-and-container.png"));
        WinDismissDlg(dialog, DID_OK);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, showcaseProc, 0, DLG_SHOWCASE, nullptr), DID_OK);
    EXPECT_GT(colours, 8) << "the screen shows nothing";
}

TEST_F(RealWindows, ASummaryKeepsItsLinesAndTheColumnsFillTheView)
{
    HWND client = 0;
    HWND frame = createFrame(&client, FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SYSMENU);
    WinSetWindowPos(frame, HWND_TOP, 40, 40, 900, 460, SWP_SIZE | SWP_MOVE);
    std::string path = "C:\\home\\me";
    while (path.size() < 250) path += "\\some\\very\\long\\path";
    std::string text = path + "\n12 files\n34567 bytes";
    HWND summary = WinCreateWindow(client, WC_STATIC, text.c_str(), WS_VISIBLE | SS_TEXT | DT_CENTER | DT_WORDBREAK,
                                   0, 380, 300, 60, client, HWND_TOP, 30, nullptr, nullptr);
    HWND view = createDetailView(client, 257, 900, 370);
    for (const char* name : {"Makefile", "README.TXT", "main.cpp"}) insertTestRow(view, name, 1017);
    WinSendMsg(view, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    desktop::pumpPending();

    std::vector<std::string> lines;
    std::istringstream shown(present::shownText(*win::findWindow(summary)));
    for (std::string line; std::getline(shown, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\xE2\x80\xA6"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "12 files");
    EXPECT_EQ(lines[2], "34567 bytes");

    for (LONG width : {900, 640}) {
        WinSetWindowPos(view, HWND_TOP, 0, 0, width, 370, SWP_SIZE);
        auto fills = [&] {
            present::ShownColumns columns = present::shownColumns(*win::findWindow(view));
            return std::accumulate(columns.widths.begin(), columns.widths.end(), 0) == columns.viewportWidth;
        };
        EXPECT_TRUE(desktop::pumpUntil(fills)) << width;
        present::ShownColumns columns = present::shownColumns(*win::findWindow(view));
        EXPECT_GT(columns.widths[0], columns.needed[0]) << "the name column takes the spare width";
        for (size_t i = 1; i < columns.widths.size(); ++i) EXPECT_EQ(columns.widths[i], columns.needed[i]) << i;
    }
    desktop::pumpPending();
    desktop::grabScreen(screenshotPath("tandrel-summary-and-columns.png"));
}

}  // namespace
