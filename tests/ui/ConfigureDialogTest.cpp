/*
 * Tests the configure dialog and the load and save of settings, and checks three places: the
 * program state in appState, the user profile file named by USER_INI, and the font set on the pair
 * view's container. Most tests set up appState or the profile and then call configure, which opens
 * the dialog through the client window's command. The dialog is worked from inside the handler
 * passed to configure, and the results are checked once it has closed. The helpers read the
 * profile back in two ways: through the Prf queries, and as raw text. That lets a test see which
 * keys exist, and prove that a step rewrote nothing, by comparing snapshots of the text.
 */
#include "ui/ConfigureDialog.h"
#include "ui/SettingsStore.h"

#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ProgramsOnPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The profile application (section) name used by every Prf call here; profileKeys matches the
// header "[Tandrel]" literally, so the two must stay in step.
PCSZ APPLICATION = "Tandrel";

// Reads the profile file whole as text, so it depends on USER_INI being set to the file the Prf
// calls use; snapshots of it show byte for byte whether anything was written.
std::string profileText()
{
    std::ifstream in(std::getenv("USER_INI"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The keys of the program's section of the profile file, in file order.
std::vector<std::string> profileKeys()
{
    // A line starting with '[' opens a section and is never a key; only the exact header
    // "[Tandrel]" turns collection on, and any other header turns it off, so keys of other
    // sections are skipped.
    std::istringstream lines(profileText());
    std::vector<std::string> keys;
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() == '[') {
            inSection = line == "[Tandrel]";
            continue;
        }
        size_t equals = line.find('=');
        // The key is the text before the first '=', so "Editor=vi" gives "Editor"; a line with no
        // '=' is ignored.
        if (inSection && equals != std::string::npos) keys.push_back(line.substr(0, equals));
    }
    return keys;
}

// "<missing>" is the default handed back when the key is absent, so tests compare against that
// literal to prove a key was not written; 300 bytes holds the 260-character program names.
std::string storedString(PCSZ key)
{
    char text[300] = "";
    PrfQueryProfileString(HINI_USERPROFILE, APPLICATION, key, "<missing>", text, sizeof text);
    return text;
}

// The length goes in as the buffer size and comes back as the bytes read, so the second check
// proves the key holds exactly one FATTRS record; EXPECT rather than ASSERT lets the caller carry
// on with the zeroed record.
FATTRS storedFont()
{
    FATTRS font{};
    ULONG length = sizeof font;
    EXPECT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, APPLICATION, "FAttrs", &font, &length));
    EXPECT_EQ(length, sizeof(FATTRS));
    return font;
}

// The point size is stored as a two-byte USHORT, which the length check enforces.
USHORT storedSize()
{
    USHORT size = 0;
    ULONG length = sizeof size;
    EXPECT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, APPLICATION, "PSize", &size, &length));
    EXPECT_EQ(length, 2u);
    return size;
}

// Compares whole records byte by byte, so records that differ only in bytes past the facename's
// terminator also count as different.
bool sameFont(const FATTRS& a, const FATTRS& b) { return std::memcmp(&a, &b, sizeof(FATTRS)) == 0; }

// The container's font presentation parameter, which the tests build as "<points>.<face>", for
// example "12.Courier".
std::string viewFont()
{
    char text[80] = "";
    WinQueryPresParam(appState.hwndContainer, PP_FONTNAMESIZE, sizeof text, text);
    return text;
}

// What the program keeps of its settings.
struct Settings {
    // Copied into std::string, so later writes to appState's buffers leave the snapshot as it was.
    std::string editor, compare;
    FATTRS font;
    USHORT size;
};

Settings settingsNow()
{
    return {appState.editorProgram, appState.compareProgram, appState.listFont, appState.listFontSize};
}

// Checks the four settings captured by settingsNow against appState, which is how a test proves
// that a cancelled or unchanged dialog left them alone.
void expectSameSettings(const Settings& before)
{
    EXPECT_EQ(appState.editorProgram, before.editor);
    EXPECT_EQ(appState.compareProgram, before.compare);
    EXPECT_TRUE(sameFont(appState.listFont, before.font));
    EXPECT_EQ(appState.listFontSize, before.size);
}

HWND item(HWND dialog, ULONG id) { return WinWindowFromID(dialog, id); }

std::string fieldText(HWND dialog, ULONG id)
{
    // 400 bytes is more than the 260 characters a program field takes, so a full field is read
    // back whole.
    char text[400] = "";
    WinQueryDlgItemText(dialog, id, sizeof text, text);
    return text;
}

// A fixture on the main-window test base; every test opens the dialog through configure below.
class Configuration : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the lMatch value set next is not overwritten by whatever
        // state the base prepares.
        MainWindowTest::SetUp();
        // A match number left in the record, which every confirmed choice clears.
        appState.listFont.lMatch = 77;
    }

    // Opens the dialog as the Functions pop-up does; `respond` runs inside it.
    void configure(std::function<void(HWND)> respond)
    {
        // The handler is registered before the command is sent, because the dialog opens while
        // that command is handled; opened then catches a command that never showed the dialog.
        bool opened = false;
        desktop::onDialog(DLG_CONFIGURE, [&](HWND dialog) {
            opened = true;
            respond(dialog);
        });
        WinSendMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_CONFIGURE), nullptr);
        // Runs any messages posted while the command was handled, so the test sees the state after
        // everything has been processed.
        desktop::pumpPending();
        EXPECT_TRUE(opened);
    }
};

// The first run of the chooser must show the list font; the second must show the first run's
// choice, even though OK was never pressed and the dialog ends in Cancel.
TEST_F(Configuration, TheFontChooserOpensOnTheListFontAndThenOnThePendingChoice)
{
    std::strcpy(appState.listFont.szFacename, "DejaVu Serif");
    appState.listFontSize = 13;
    configure([&](HWND dialog) {
        // Each answer is set up before the click that opens the chooser, and is taken by that run.
        desktop::answerFontDialog("DejaVu Sans Mono", 17);
        desktop::click(item(dialog, ID_FONT_BUTTON));
        desktop::answerFontDialog("", 0);  // the second run is cancelled
        desktop::click(item(dialog, ID_FONT_BUTTON));
        desktop::click(item(dialog, DID_CANCEL));
    });
    std::vector<desktop::FontDialogSeen> seen = desktop::fontDialogs();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Set Font");
    EXPECT_EQ(seen[0].preview, "Font Sample");
    EXPECT_EQ(seen[0].family, "DejaVu Serif");
    EXPECT_EQ(seen[0].pointSize, 13.0);
    // A second run in the same opening starts from the first run's choice.
    EXPECT_EQ(seen[1].family, "DejaVu Sans Mono");
    EXPECT_EQ(seen[1].pointSize, 17.0);
}

// OK with nothing changed must still write every setting over the stale profile values, and put
// the program's own font back on the view.
TEST_F(Configuration, OkWithoutAChangeRewritesEverySettingAndAppliesTheFontAgain)
{
    // Stale values in the profile and on the view, unlike the program's own.
    PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, "Editor", "stale editor");
    PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, "Compare", "stale compare");
    FATTRS stale{};
    std::strcpy(stale.szFacename, "Stale Face");
    PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, "FAttrs", &stale, sizeof stale);
    USHORT staleSize = 99;
    PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, "PSize", &staleSize, sizeof staleSize);
    char staleView[] = "7.Stale Face";
    // sizeof includes the terminating null, as the presentation parameter takes it.
    WinSetPresParam(appState.hwndContainer, PP_FONTNAMESIZE, sizeof staleView, staleView);
    const Settings before = settingsNow();

    configure([](HWND dialog) {
        // The fields start from the program's settings, the keyboard in the first.
        EXPECT_EQ(fieldText(dialog, ID_EDITOR_PROGRAM), appState.editorProgram);
        EXPECT_EQ(fieldText(dialog, ID_COMPARE_PROGRAM), appState.compareProgram);
        // The editor field has the keyboard focus when the dialog opens.
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(dialog, ID_EDITOR_PROGRAM));
        desktop::click(item(dialog, DID_OK));
    });

    expectSameSettings(before);
    std::vector<std::string> keys = profileKeys();
    // All eight names found, together with a count of exactly eight, also rules out any extra or
    // duplicated key.
    for (const char* key :
         {"Editor", "Compare", "FAttrs", "PSize", "KeepInTrash", "ContentsAfterListing", "Exclude", "RowColours"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    EXPECT_EQ(keys.size(), 8u);
    EXPECT_EQ(storedString("Editor"), before.editor);
    EXPECT_EQ(storedString("Compare"), before.compare);
    EXPECT_TRUE(sameFont(storedFont(), before.font));
    EXPECT_EQ(storedSize(), before.size);
    // The view font string is rebuilt from the stored size and face; for example, 12 and "Courier"
    // give "12.Courier".
    EXPECT_EQ(viewFont(), std::to_string(before.size) + "." + before.font.szFacename);
}

// The expected values are those of dividing the 16.16 size by 72 before multiplying by the
// resolution. For 12 points at 96: 786432/72 = 10922, times 96 = 1048512, shifted right by 16
// gives 15 rather than the exact 16.
TEST_F(Configuration, OutlineFontsAreScaledWithTheQuotientTakenFirst)
{
    struct Case {
        double points;
        LONG horizontal, vertical;
        // Width comes from the horizontal resolution and height from the vertical, so 12 points at
        // 120 by 96 gives 19 and 15.
        LONG width, height;  // lAveCharWidth, lMaxBaselineExt
    };
    const Case cases[] = {
        {12, 96, 96, 15, 15},    // exactly 16 by the rule of three
        {10, 96, 96, 13, 13},    // 13.33
        {10, 120, 120, 16, 16},  // 16.67
        {12, 120, 96, 19, 15},   // each direction from its own resolution
        {10.5, 96, 96, 13, 13},
    };
    HPS view = WinGetPS(appState.hwndContainer);
    for (const Case& c : cases) {
        desktop::setFontResolution(c.horizontal, c.vertical);
        // FIXED is 16.16, so 10.5 points becomes 688128.
        const FIXED size = static_cast<FIXED>(c.points * 65536);
        // The pair view's device and, with no presentation space, the screen's.
        for (HPS ps : {view, HPS(0)}) {
            FATTRS font{};
            // A non-zero lMatch is set to prove that scaling leaves the match number alone.
            font.lMatch = 5;
            scaleOutlineFont(ps, size, &font);
            EXPECT_EQ(font.lAveCharWidth, c.width) << c.points << " at " << c.horizontal << " ps " << ps;
            EXPECT_EQ(font.lMaxBaselineExt, c.height) << c.points << " at " << c.vertical << " ps " << ps;
            EXPECT_EQ(font.lMatch, 5);
        }
    }
    WinReleasePS(view);
}

// Each case runs the chooser one or more times and presses OK, then checks the face, size, outline
// flag and metrics in appState, the view, and the profile.
TEST_F(Configuration, TheChosenFontIsStoredAppliedAndSaved)
{
    struct Choice {
        std::string family;  // empty: the chooser cancelled
        double points;
        // A zero nominal size means an outline font; 80 decipoints gives size 8, and 125 is cut to
        // 12.
        SHORT nominal = 0;   // a bitmap font made in these decipoints
    };
    struct Case {
        const char* what;
        std::vector<Choice> choices;  // one run of the chooser each
        LONG resolution;
        std::string face;
        USHORT size;
        bool outline;
        LONG height;  // lMaxBaselineExt of an outline font
    };
    // "fraction dropped": 10.5 at 120 stores size 10; its height is 688128/72 = 9557, times 120 =
    // 1146840, shifted right by 16 = 17. Courier 14 at 96 gives 18 the same way.
    const Case cases[] = {
        {"outline", {{"Courier", 12}}, 96, "Courier", 12, true, 15},
        {"fraction dropped", {{"DejaVu Sans", 10.5}}, 120, "DejaVu Sans", 10, true, 17},
        {"bitmap at its nominal size", {{"System VIO", 14, 80}}, 96, "System VIO", 8, false, 0},
        {"bitmap, decipoints cut", {{"Helv", 10, 125}}, 96, "Helv", 12, false, 0},
        {"a cancelled run keeps the earlier choice", {{"Courier", 14}, {"", 0}}, 96, "Courier", 14, true, 18},
        {"the last confirmed run counts", {{"Courier", 14}, {"Helv", 9, 90}}, 96, "Helv", 9, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop::setFontResolution(c.resolution, c.resolution);
        // Reset on each case because a confirmed OK clears lMatch to 0, and a later case must
        // again start from a non-zero value.
        appState.listFont.lMatch = 77;
        const FATTRS before = appState.listFont;
        configure([&](HWND dialog) {
            for (const Choice& choice : c.choices) {
                if (choice.nominal)
                    desktop::answerBitmapFontDialog(choice.family, choice.points, choice.nominal);
                else
                    desktop::answerFontDialog(choice.family, choice.points);
                desktop::click(item(dialog, ID_FONT_BUTTON));
                // Lets whatever the chooser's run posted be handled before the next run.
                desktop::pumpPending();
            }
            // Nothing is stored before OK.
            EXPECT_TRUE(sameFont(appState.listFont, before));
            desktop::click(item(dialog, DID_OK));
        });
        EXPECT_STREQ(appState.listFont.szFacename, c.face.c_str());
        EXPECT_EQ(appState.listFontSize, c.size);
        // Every confirmed choice clears the match number, so the font is matched by its
        // attributes.
        EXPECT_EQ(appState.listFont.lMatch, 0);
        EXPECT_EQ((appState.listFont.fsFontUse & FATTR_FONTUSE_OUTLINE) != 0, c.outline);
        if (c.outline) {
            EXPECT_EQ(appState.listFont.lMaxBaselineExt, c.height);
            // With the same resolution in both directions, the average width equals the height.
            EXPECT_EQ(appState.listFont.lAveCharWidth, c.height);
        }
        EXPECT_EQ(viewFont(), std::to_string(c.size) + "." + c.face);
        EXPECT_TRUE(sameFont(storedFont(), appState.listFont));
        EXPECT_EQ(storedSize(), c.size);
    }
}

// The two ways of cancelling, the Cancel button and Esc in a field, each run after typing and
// choosing a font. Each is checked against snapshots of the settings, the profile text and the
// view font.
TEST_F(Configuration, CancelAfterAChosenFontLeavesEverythingAsItWas)
{
    const std::function<void(HWND)> cancels[] = {
        [](HWND dialog) { desktop::click(item(dialog, DID_CANCEL)); },
        [](HWND dialog) { desktop::pressEscape(item(dialog, ID_COMPARE_PROGRAM)); },
    };
    for (const auto& cancel : cancels) {
        const Settings before = settingsNow();
        const std::string profile = profileText();
        const std::string view = viewFont();
        configure([&](HWND dialog) {
            desktop::typeText(item(dialog, ID_EDITOR_PROGRAM), "other editor");
            desktop::typeText(item(dialog, ID_COMPARE_PROGRAM), "other compare");
            desktop::answerFontDialog("Courier", 20);
            desktop::click(item(dialog, ID_FONT_BUTTON));
            desktop::pumpPending();
            // The chosen size is held only as pending while the dialog is open; cancelling must
            // drop it.
            EXPECT_EQ(appState.pendingFontSize, 20);
            cancel(dialog);
        });
        expectSameSettings(before);
        EXPECT_EQ(profileText(), profile);
        EXPECT_EQ(viewFont(), view);
        // The next opening starts again from the stored font.
        configure([](HWND dialog) {
            EXPECT_TRUE(sameFont(appState.pendingFont, appState.listFont));
            EXPECT_EQ(appState.pendingFontSize, appState.listFontSize);
            // The pending point size is the stored size in 16.16 form; for example, 12 becomes
            // 786432.
            EXPECT_EQ(appState.pendingPointSize, static_cast<FIXED>(appState.listFontSize) << 16);
            desktop::click(item(dialog, DID_CANCEL));
        });
    }
}

// Program names are stored exactly as typed, spaces and arguments included. An empty name is
// stored as empty, and the field cuts input at 260 characters.
TEST_F(Configuration, ProgramNamesAreStoredAsTyped)
{
    const std::string whole(260, 'e');
    struct Case {
        std::string opening;  // in the settings when the dialog opens
        std::string typed;    // nothing typed when empty and `keep`
        bool keep;
        std::string stored;
    };
    const Case cases[] = {
        {"E.EXE", "vi", false, "vi"},
        {"E.EXE", "C:\\Program Files\\ed.exe -n", false, "C:\\Program Files\\ed.exe -n"},
        {"E.EXE", "", false, ""},
        {"E.EXE", whole, false, whole},
        {"E.EXE", whole + "xyz", false, whole},  // the field takes no more than 260
        {whole, "", true, whole},                // a whole name survives the opening
    };
    for (const Case& c : cases) {
        // Long names are traced by their length, so the 263-character case shows as "263
        // characters".
        SCOPED_TRACE(c.typed.size() > 40 ? std::to_string(c.typed.size()) + " characters" : c.typed);
        std::strcpy(appState.editorProgram, c.opening.c_str());
        std::strcpy(appState.compareProgram, c.opening.c_str());
        configure([&](HWND dialog) {
            // In the keep case nothing is typed, so the name given at opening is what OK stores.
            if (!c.keep) {
                desktop::typeText(item(dialog, ID_EDITOR_PROGRAM), c.typed);
                desktop::typeText(item(dialog, ID_COMPARE_PROGRAM), c.typed);
            }
            // Enter in a field ends the dialog as OK does.
            desktop::pressEnter(item(dialog, ID_COMPARE_PROGRAM));
        });
        EXPECT_EQ(std::string(appState.editorProgram), c.stored);
        EXPECT_EQ(std::string(appState.compareProgram), c.stored);
        EXPECT_EQ(storedString("Editor"), c.stored);
        EXPECT_EQ(storedString("Compare"), c.stored);
    }
}

std::string lineOf(HWND dialog, USHORT id)
{
    // 600 bytes, because the line adds a prefix and a full path to what the field holds.
    char text[600] = "";
    WinQueryDlgItemText(dialog, id, sizeof text, text);
    return text;
}

// Under each program's field, the program it will run as the field reads
// now: a default with no program of its name shows what stands in for it.
TEST_F(Configuration, EachProgramShowsWhatItWillRun)
{
    // Programs named meld, vim and xterm are put on the search path; path(name) gives the full
    // path the dialog is expected to show.
    const ProgramsOnPath programs({"meld", "vim", "xterm"}, "", "vim");
    std::strcpy(appState.editorProgram, "E.EXE");
    std::strcpy(appState.compareProgram, "KERLWISE.EXE");
    const std::string profile = profileText();
    struct Case {
        USHORT field, line;
        std::string typed, shown;
    };
    const Case cases[] = {
        {ID_COMPARE_PROGRAM, ID_COMPARE_IN_USE, "meld -n", "Will use: " + programs.path("meld") + " -n"},
        {ID_COMPARE_PROGRAM, ID_COMPARE_IN_USE, "kdiff3 --auto", "Not found: kdiff3"},
        {ID_COMPARE_PROGRAM, ID_COMPARE_IN_USE, "", ""},
        {ID_EDITOR_PROGRAM, ID_EDITOR_IN_USE, "vim", "Will use: " + programs.path("vim")},
        {ID_EDITOR_PROGRAM, ID_EDITOR_IN_USE, "e.exe", "Will use: " + programs.path("xterm") + " -e vim"},
    };
    configure([&](HWND dialog) {
        EXPECT_EQ(lineOf(dialog, ID_EDITOR_IN_USE), "Will use: " + programs.path("xterm") + " -e vim");
        EXPECT_EQ(lineOf(dialog, ID_COMPARE_IN_USE), "Will use: " + programs.path("meld"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            desktop::typeText(item(dialog, c.field), c.typed);
            EXPECT_EQ(lineOf(dialog, c.line), c.shown);
        }
        desktop::click(item(dialog, DID_CANCEL));
    });
    // Showing the stand-in rewrites nothing.
    EXPECT_EQ(std::string(appState.editorProgram), "E.EXE");
    EXPECT_EQ(std::string(appState.compareProgram), "KERLWISE.EXE");
    EXPECT_EQ(profileText(), profile);
}

// Runs the dialog procedure directly through WinDlgBox to see its result code: 1 for OK or Enter,
// 0 for Cancel or Esc.
TEST_F(Configuration, TheDialogEndsWithOneOnlyAfterOk)
{
    struct Case {
        const char* what;
        std::function<void(HWND)> end;
        ULONG result;
    };
    const Case cases[] = {
        {"OK", [](HWND dialog) { desktop::click(item(dialog, DID_OK)); }, 1},
        {"Enter", [](HWND dialog) { desktop::pressEnter(item(dialog, ID_EDITOR_PROGRAM)); }, 1},
        {"Cancel", [](HWND dialog) { desktop::click(item(dialog, DID_CANCEL)); }, 0},
        {"Esc", [](HWND dialog) { desktop::pressEscape(item(dialog, ID_EDITOR_PROGRAM)); }, 0},
        {"an unknown command, then Cancel",
         [](HWND dialog) {
             // A command the dialog does not know returns null and leaves the dialog open, so the
             // Cancel click that follows still ends it.
             EXPECT_EQ(WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(CMD_CONFIGURE), nullptr), nullptr);
             desktop::click(item(dialog, DID_CANCEL));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null key with no data removes the whole Tandrel section, so a key count of zero
        // afterwards proves that nothing was written.
        PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, nullptr, nullptr, 0);
        desktop::onDialog(DLG_CONFIGURE, c.end);
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, appState.hwndClient, configureDlgProc, 0, DLG_CONFIGURE, nullptr), c.result);
        // Only OK writes the profile.
        EXPECT_EQ(profileKeys().size(), c.result == 1 ? 8u : 0u);
    }
}

// A profile that cannot be written (here a directory stands in its place):
// OK still takes the settings for this run, and says they were not saved.
TEST_F(Configuration, OkTellsWhenTheSettingsCouldNotBeSaved)
{
    const std::string profile = std::getenv("USER_INI");
    const std::string aside = profile + ".aside";
    // The profile is moved aside and a directory is made under its name, so that writing the
    // profile fails.
    ASSERT_EQ(std::rename(profile.c_str(), aside.c_str()), 0);
    ASSERT_EQ(mkdir(profile.c_str(), 0700), 0);
    // Only message boxes shown after this count, so the check below sees exactly the one this OK
    // raises.
    const size_t boxesBefore = desktop::messageBoxes().size();
    configure([&](HWND dialog) {
        WinSetDlgItemText(dialog, ID_EDITOR_PROGRAM, "gedit");
        desktop::click(item(dialog, DID_OK));
    });
    // The profile is put back before any ASSERT that could end the test early, so a failure cannot
    // leave the directory in its place.
    rmdir(profile.c_str());
    std::rename(aside.c_str(), profile.c_str());
    EXPECT_STREQ(appState.editorProgram, "gedit");
    const auto boxes = desktop::messageBoxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().text, "Couldn't save the settings in the profile. They hold until Tandrel ends.");
}

// Each check box starts from its setting; OK stores it, in the program and
// in the profile, Cancel forgets a change.
TEST_F(Configuration, TheCheckBoxesShowAndStoreTheirSettings)
{
    struct Box {
        ULONG id;
        const char* label;
        ULONG AppState::*setting;
        const char* key;
    };
    const Box boxes[] = {
        {ID_KEEP_IN_TRASH, "Keep deleted and replaced files in the Trash", &AppState::keepInTrash, "KeepInTrash"},
        {ID_CONTENTS_AFTER_LISTING, "Compare contents after listing", &AppState::contentsAfterListing,
         "ContentsAfterListing"},
        {ID_ROW_COLOURS, "Colour rows by kind", &AppState::rowColours, "RowColours"},
    };
    struct Case {
        ULONG opening;
        bool click;
        ULONG end;  // DID_OK or DID_CANCEL
        ULONG after;
        const char* stored;  // the profile's value; null when nothing is written
    };
    // A click toggles the box. OK stores the result as "1" or "0" in both places; Cancel keeps the
    // opening value and writes nothing.
    const Case cases[] = {
        {1, false, DID_OK, 1, "1"}, {1, true, DID_OK, 0, "0"},       {0, true, DID_OK, 1, "1"},
        {0, false, DID_OK, 0, "0"}, {1, true, DID_CANCEL, 1, nullptr}, {0, true, DID_CANCEL, 0, nullptr},
    };
    for (const Box& b : boxes)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(b.key) + " " + std::to_string(c.opening) + (c.click ? " clicked " : " ") +
                         (c.end == DID_OK ? "OK" : "Cancel"));
            // The section is cleared each time, so after Cancel the key reads back as "<missing>".
            PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, nullptr, nullptr, 0);
            appState.*b.setting = c.opening;
            configure([&](HWND dialog) {
                HWND box = item(dialog, b.id);
                // A missing box fails here but skips the checks that need it.
                EXPECT_NE(box, 0u);
                if (box) {
                    EXPECT_EQ(textOf(box), b.label);
                    // The low short of the reply is the check state, 1 or 0.
                    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(box, BM_QUERYCHECK, nullptr, nullptr)), c.opening);
                    if (c.click) desktop::click(box);
                }
                desktop::click(item(dialog, c.end));  // the dialog ends whatever was found
            });
            EXPECT_EQ(appState.*b.setting, c.after);
            EXPECT_EQ(storedString(b.key), c.stored ? c.stored : "<missing>");
        }
}

// The two switches came after the other four settings, and each reads only
// what it knows: without the key, or with anything else, files stay in the
// Trash and a listing is not followed by a content compare. Their absence
// is no first run, and reading the profile writes nothing back.
TEST_F(Configuration, AProfileWithoutASwitchReadsItsSafeDefault)
{
    struct Case {
        const char* key;
        ULONG AppState::*setting;
        const char* stored;  // null: no such key
        ULONG read;
    };
    const Case cases[] = {
        {"KeepInTrash", &AppState::keepInTrash, nullptr, 1},
        {"KeepInTrash", &AppState::keepInTrash, "0", 0},
        {"KeepInTrash", &AppState::keepInTrash, "1", 1},
        {"KeepInTrash", &AppState::keepInTrash, "", 1},
        {"KeepInTrash", &AppState::keepInTrash, "no", 1},
        {"KeepInTrash", &AppState::keepInTrash, "0 ", 1},
        {"ContentsAfterListing", &AppState::contentsAfterListing, nullptr, 0},
        {"ContentsAfterListing", &AppState::contentsAfterListing, "0", 0},
        {"ContentsAfterListing", &AppState::contentsAfterListing, "1", 1},
        {"ContentsAfterListing", &AppState::contentsAfterListing, "", 0},
        {"ContentsAfterListing", &AppState::contentsAfterListing, "yes", 0},
        {"RowColours", &AppState::rowColours, nullptr, 1},
        {"RowColours", &AppState::rowColours, "0", 0},
        {"RowColours", &AppState::rowColours, "1", 1},
        {"RowColours", &AppState::rowColours, "", 1},
        {"RowColours", &AppState::rowColours, "off", 1},
        {"IncludeSubdirectories", &AppState::includeSubdirectories, nullptr, 0},
        {"IncludeSubdirectories", &AppState::includeSubdirectories, "1", 1},
        {"IncludeSubdirectories", &AppState::includeSubdirectories, "0", 0},
        {"IncludeSubdirectories", &AppState::includeSubdirectories, "yes", 0},
        {"ShowHiddenFiles", &AppState::showHiddenFiles, nullptr, 0},
        {"ShowHiddenFiles", &AppState::showHiddenFiles, "1", 1},
        {"ShowHiddenFiles", &AppState::showHiddenFiles, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + (c.stored ? std::string("\"") + c.stored + "\"" : "missing"));
        // All settings are written first, then the one key is rewritten, or removed when stored is
        // null, so the profile is never a first run.
        saveSettings();  // every other setting present
        PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, c.key, c.stored);
        const std::string profile = profileText();
        // 7 is a value no rule produces, so a read that left the field untouched would show.
        appState.*c.setting = 7;
        EXPECT_EQ(loadSettings(appState.hwndClient), 1u) << "not a first run";
        EXPECT_EQ(appState.*c.setting, c.read);
        EXPECT_EQ(profileText(), profile);
    }
}

// The Exclude field starts from the setting; OK stores what it holds, in
// the program and in the profile, Cancel forgets it. A pattern that names a
// path is refused: the dialog says which and why and stays open, with
// nothing stored, until it is mended.
TEST_F(Configuration, TheExcludeFieldShowsStoresAndRefusesAPath)
{
    struct Case {
        const char* opening;
        const char* typed;
        ULONG end;
        const char* after;
        const char* stored;  // null when nothing is written
        const char* refusal;  // the message of the first OK, or null
    };
    const Case cases[] = {
        {"", ".git *.o build/", DID_OK, ".git *.o build/", ".git *.o build/", nullptr},
        {".git", "", DID_OK, "", "", nullptr},
        {".git", "*.tmp", DID_CANCEL, ".git", nullptr, nullptr},
        {"", "*.o src/gen", DID_OK, "*.o", "*.o",
         "This exclude pattern cannot be used: \"src/gen\": a pattern is matched against one name, which holds no / "
         "or \\.\nA pattern matches one name at any depth, as .git, *.o or build/ (a directory)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        PrfWriteProfileData(HINI_USERPROFILE, APPLICATION, nullptr, nullptr, 0);
        std::strcpy(appState.excludePatterns, c.opening);
        const size_t boxesBefore = desktop::messageBoxes().size();
        configure([&](HWND dialog) {
            HWND field = item(dialog, ID_EXCLUDE_PATTERNS);
            EXPECT_EQ(fieldText(dialog, ID_EXCLUDE_PATTERNS), c.opening);
            // The field's text is set directly, replacing the opening value.
            WinSetDlgItemText(dialog, ID_EXCLUDE_PATTERNS, c.typed);
            desktop::click(item(dialog, c.end));
            desktop::pumpPending();  // the button's command is taken
            if (c.refusal) {
                // Still open, nothing taken, the field has the keyboard to mend it.
                EXPECT_TRUE(WinIsWindow(0, dialog));
                EXPECT_STREQ(appState.excludePatterns, c.opening);
                EXPECT_EQ(storedString("Exclude"), "<missing>");
                EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
                // The field is mended to the value the case expects in the end, and then OK is
                // pressed again.
                WinSetDlgItemText(dialog, ID_EXCLUDE_PATTERNS, c.after);
                desktop::click(item(dialog, DID_OK));
            }
        });
        EXPECT_STREQ(appState.excludePatterns, c.after);
        EXPECT_EQ(storedString("Exclude"), c.stored ? c.stored : "<missing>");
        const auto boxes = desktop::messageBoxes();
        // The refusal case adds exactly one message box; every other case adds none.
        ASSERT_EQ(boxes.size(), boxesBefore + (c.refusal ? 1 : 0));
        if (c.refusal) {
            EXPECT_EQ(boxes.back().text, c.refusal);
        }
    }
}

// A profile without the key excludes nothing, and reading it writes
// nothing back; what it holds is read as it stands.
TEST_F(Configuration, AProfileWithoutExcludePatternsExcludesNothing)
{
    struct Case {
        const char* stored;  // null: no such key
        const char* read;
    };
    // A missing key and an empty value both read as no patterns; any other value is taken
    // unchanged.
    const Case cases[] = {{nullptr, ""}, {"", ""}, {"CVS *.bak", "CVS *.bak"}};
    // Written once, outside the loop; each case then changes only the Exclude key.
    saveSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::string("\"") + c.stored + "\"" : "missing");
        // A null string removes the key, which gives the missing case.
        PrfWriteProfileString(HINI_USERPROFILE, APPLICATION, "Exclude", c.stored);
        const std::string profile = profileText();
        // A stale value that no case expects, so an unread key would show here.
        std::strcpy(appState.excludePatterns, "stale");
        EXPECT_EQ(loadSettings(appState.hwndClient), 1u) << "not a first run";
        EXPECT_STREQ(appState.excludePatterns, c.read);
        EXPECT_EQ(profileText(), profile);
    }
}

}  // namespace
