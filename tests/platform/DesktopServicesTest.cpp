/*
 * Checks desktop services through the desktop:: test hooks. A help instance reads numbered panels
 * from a text library. An object is resolved from an existing file and opened with its default
 * application. Font metrics follow a window's presentation font, and the font dialog returns
 * whatever answer was scripted for it.
 */
#include "tests/support/TempDir.h"
#include "tests/support/WindowFixture.h"

#include <cstring>
#include <string>

namespace {

class DesktopServices : public WindowTest {};

TEST_F(DesktopServices, AHelpInstanceShowsPanelsOfItsLibrary)
{
    TempDir dir;
    dir.writeFile("Test.hlp", "# a comment\n.panel 256 Tandrel\nCompares two directories.\n\n.panel 300 Other\nx\n");
    std::string library = dir.host("Test.hlp");
    HELPINIT init{};
    init.cb = sizeof init;
    init.pszHelpWindowTitle = const_cast<char*>("Tandrel Help");
    init.pszHelpLibraryName = library.data();
    HWND help = WinCreateHelpInstance(1, &init);
    ASSERT_NE(help, 0u);
    EXPECT_EQ(init.ulReturnCode, 0u);
    // A panel in the library returns null, and panel 999, which is not in it, returns non-null.
    // Only the shown panel is recorded.
    EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, MPFROMLONG(256), MPFROMLONG(HM_RESOURCEID)), nullptr);
    EXPECT_NE(WinSendMsg(help, HM_DISPLAY_HELP, MPFROMLONG(999), MPFROMLONG(HM_RESOURCEID)), nullptr);
    EXPECT_EQ(desktop::helpPanels(), std::vector<ULONG>{256});
    EXPECT_TRUE(WinDestroyHelpInstance(help));

    init.pszHelpLibraryName = const_cast<char*>("NoSuchLibrary.hlp");
    // An unknown library makes creation return 0 and sets ulReturnCode.
    EXPECT_EQ(WinCreateHelpInstance(1, &init), 0u);
    EXPECT_NE(init.ulReturnCode, 0u);
}

TEST_F(DesktopServices, AnObjectIsAnExistingFileOpenedWithTheDefaultApplication)
{
    TempDir dir;
    dir.writeFile("FOO.TXT", "x");
    HOBJECT object = WinQueryObject(dir.platform("FOO.TXT").c_str());
    ASSERT_NE(object, 0u);
    EXPECT_EQ(WinQueryObject(dir.platform("missing.txt").c_str()), 0u);
    EXPECT_TRUE(WinSetObjectData(object, "OPEN=DEFAULT"));
    EXPECT_EQ(desktop::openedObjects(), std::vector<std::string>{dir.host("FOO.TXT")});
}

TEST_F(DesktopServices, FontMetricsComeFromTheWindowsFontAndTheChooserAnswers)
{
    HWND client = 0;
    createFrame(&client);
    const char font[] = "12.DejaVu Sans";
    WinSetPresParam(client, PP_FONTNAMESIZE, sizeof font, const_cast<char*>(font));
    HPS ps = WinGetPS(client);
    FONTMETRICS metrics{};
    ASSERT_TRUE(GpiQueryFontMetrics(ps, sizeof metrics, &metrics));
    // A presentation font of "12." gives sNominalPointSize 120, so the point size is in tenths.
    EXPECT_EQ(metrics.sNominalPointSize, 120);
    EXPECT_GT(std::strlen(metrics.szFacename), 0u);
    EXPECT_GT(metrics.lMaxBaselineExt, 0);
    LONG resolution[2] = {0, 0};
    ASSERT_TRUE(DevQueryCaps(GpiQueryDevice(ps), CAPS_HORIZONTAL_FONT_RES, 2, resolution));
    EXPECT_GT(resolution[0], 0);
    EXPECT_GT(resolution[1], 0);
    WinReleasePS(ps);

    desktop::answerFontDialog("DejaVu Serif", 14);
    FONTDLG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.pszTitle = const_cast<char*>("Set Font");
    dialog.pszPreview = const_cast<char*>("Font Sample");
    // fxPointSize is 16.16 fixed point, so 10 << 16 means 10 points and 14 << 16 means 14.
    dialog.fxPointSize = 10 << 16;
    WinFontDlg(HWND_DESKTOP, client, &dialog);
    EXPECT_EQ(dialog.lReturn, static_cast<LONG>(DID_OK));
    EXPECT_STREQ(dialog.fAttrs.szFacename, "DejaVu Serif");
    EXPECT_EQ(dialog.fxPointSize, 14 << 16);

    // An empty face with size 0 scripts a cancel.
    desktop::answerFontDialog("", 0);
    WinFontDlg(HWND_DESKTOP, client, &dialog);
    EXPECT_EQ(dialog.lReturn, static_cast<LONG>(DID_CANCEL));
}

}  // namespace
