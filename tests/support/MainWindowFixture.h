// The program's state, resources and main window, started as the main
// routine starts them, on the scripted desktop. The Product Information
// dialog of a first run is answered with OK.
#pragma once

#include "WindowFixture.h"

#include "state/TandrelRes.h"

#include <map>
#include <string>

class MainWindowTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a comparison of the two directories and waits for its end.
    void compare(const std::string& source, const std::string& target, int maxMilliseconds = 10000);
    // Lists appState's two directories into the view on this thread, as a
    // run that reads contents does, leaving its rows waiting to be read.
    static void listForContents(USHORT screenMode = SCREEN_ALL);
    // How many rows of the pair view are selected, shown or hidden: walked,
    // not the title's count.
    static int selectedRows();
    std::string textOf(HWND window);
    std::string itemText(ULONG id);
    bool enabled(ULONG id);

    // Answers the next `times` openings of a dialog with Cancel, counting
    // them in dialogsShown.
    void cancelDialog(ULONG resourceId, int times = 1);
    void cancelDirectoriesDialog(int times = 1) { cancelDialog(DLG_DIRECTORIES_ID, times); }

    // How many times the Product Information dialog opened.
    static int aboutShown;
    static int directoriesShown;
    static std::map<ULONG, int> dialogsShown;
    static constexpr ULONG DLG_DIRECTORIES_ID = 1000;
};
