// Real windows on an X server (run under xvfb-run): a dialog built from a
// template and a container with a few rows, photographed for a look.
#include "tests/support/DetailView.h"
#include "tests/support/WindowFixture.h"

#include <cstddef>
#include <cstdlib>
#include <string>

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

}  // namespace
