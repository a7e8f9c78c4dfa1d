/*
 * Sets up and tears down the real main window on the scripted desktop, with helpers that run
 * comparisons, count selected rows, script dialog answers and read window texts. The static
 * counters are reset in SetUp and raised by the dialog handlers registered through
 * desktop::onDialog. TearDown waits for compare runs before the state is released, so no run is
 * left using it.
 */
#include "MainWindowFixture.h"

#include "engine/CompareRun.h"
#include "engine/DirectoryListing.h"
#include "engine/PairList.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"
#include "ui/StartUp.h"
#include "view/ContainerOperations.h"

#include <cstring>

// Static, so the dialog callbacks can reach them without capturing the fixture.
int MainWindowTest::aboutShown = 0;
int MainWindowTest::directoriesShown = 0;
std::map<ULONG, int> MainWindowTest::dialogsShown;

void MainWindowTest::SetUp()
{
    WindowTest::SetUp();
    aboutShown = 0;
    directoriesShown = 0;
    dialogsShown.clear();
    // Registered before createMainWindow, so the handler is already in place when the window opens
    // the dialog.
    desktop::onDialog(DLG_ABOUT, [](HWND about) {
        ++aboutShown;
        desktop::pressEnter(WinWindowFromID(about, DID_OK));
    });
    initialiseState();
    createMainWindow();
    desktop::pumpPending();
}

void MainWindowTest::TearDown()
{
    // Waiting first lets the pump that follows handle whatever the ending runs posted while the
    // windows still exist.
    waitForCompareRuns();
    desktop::pumpPending();
    WindowTest::TearDown();
    // The state goes as the main routine releases it at its end (the frame
    // with the pair view and its selection counter among it), unless the
    // test ended the program itself.
    if (appState.sourceDir) releaseState();
}

void MainWindowTest::compare(const std::string& source, const std::string& target, int maxMilliseconds)
{
    // The paths are copied into the state's existing buffers, so each must fit them.
    std::strcpy(appState.sourceDir, source.c_str());
    std::strcpy(appState.targetDir, target.c_str());
    requestCompareRun();
    // pumpUntil processes messages until no run is active or the time limit passes; a timeout
    // fails the expectation but the test goes on.
    EXPECT_TRUE(desktop::pumpUntil([] { return !compareRunActive(); }, maxMilliseconds));
    desktop::pumpPending();
}

int MainWindowTest::selectedRows()
{
    int count = 0;
    // The walk starts from a null record, which gives the first selected row, and ends when no
    // further selected row is returned.
    for (PRECORDCORE r = cnrNextSelected(appState.hwndContainer, nullptr); r;
         r = cnrNextSelected(appState.hwndContainer, r))
        ++count;
    return count;
}

void MainWindowTest::listForContents(USHORT screenMode)
{
    appState.screenMode = screenMode;
    ULONG count = 0;
    ULONGLONG bytes = 0;
    // Both scans add to the same count and byte totals, which are then dropped;
    // BuildPairList(true) pairs the two lists, and its result becomes the difference count.
    ScanDirectory(&appState.sourceList, appState.sourceDir, &count, &bytes);
    ScanDirectory(&appState.targetList, appState.targetDir, &count, &bytes);
    appState.differences = BuildPairList(true);
}

void MainWindowTest::cancelDialog(ULONG resourceId, int times)
{
    // The fixture's constant must equal the resource id, so cancelDirectoriesDialog targets the
    // real dialog.
    static_assert(DLG_DIRECTORIES_ID == DLG_DIRECTORIES);
    for (int i = 0; i < times; ++i)
        desktop::onDialog(resourceId, [resourceId](HWND dialog) {
            ++dialogsShown[resourceId];
            if (resourceId == DLG_DIRECTORIES) ++directoriesShown;
            desktop::pressEscape(dialog);
        });
}

std::string MainWindowTest::textOf(HWND window)
{
    // Longer texts come back cut to the buffer.
    char text[341] = "";
    WinQueryWindowText(window, sizeof text, text);
    return text;
}

std::string MainWindowTest::itemText(ULONG id) { return textOf(WinWindowFromID(appState.hwndClient, id)); }

bool MainWindowTest::enabled(ULONG id) { return WinIsWindowEnabled(WinWindowFromID(appState.hwndClient, id)); }
