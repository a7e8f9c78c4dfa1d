#include "StartUp.h"

#include "CommandLineOptions.h"
#include "DirectoryPath.h"
#include "MainWindow.h"
#include "engine/CompareRun.h"
#include "engine/ContentCompare.h"
#include "engine/DirectoryListing.h"
#include "operations/OperationWorker.h"
#include "platform/PlatformSignals.h"
#include "resources/Resources.h"
#include "state/AppState.h"
#include "state/MessageHelpers.h"
#include "state/TandrelRes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr ULONG BUFFER = 261;
constexpr ULONG FRAME_FLAGS = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                              FCF_SHELLPOSITION | FCF_TASKLIST | FCF_NOBYTEALIGN | FCF_ICON | FCF_ACCELTABLE;

HAB anchor = 0;
HMQ queue = 0;

char* buffer(const char* text)
{
    auto* allocated = static_cast<char*>(std::calloc(BUFFER, 1));
    if (allocated && text) std::strncpy(allocated, text, BUFFER - 1);
    return allocated;
}

}  // namespace

void initialiseState()
{
    DosError(FERR_ENABLEHARDERR);
    anchor = WinInitialize(0);
    queue = WinCreateMsgQueue(anchor, 0);
    registerResources();

    appState.sourceDir = buffer(nullptr);
    appState.targetDir = buffer(nullptr);
    appState.pickedSourcePath = buffer(nullptr);
    appState.pickedTargetPath = buffer(nullptr);
    appState.fileMask = buffer("*");
    appState.excludePatterns = buffer("");
    appState.skipVersionControl = 1;
    appState.editorProgram = buffer("E.EXE");
    appState.compareProgram = buffer("Kerlwise.EXE");
    appState.keepInTrash = 1;  // until the settings are read: nothing is removed for good unasked
    appState.selectRule = SELECT_SOURCE_NEWER;
    appState.screenMode = SCREEN_ALL;
    appState.hiddenKinds = 0;  // every row shown

    std::memset(&appState.batch, 0, sizeof appState.batch);
    appState.operationActive = 0;
    appState.buttonsEnabled = 0;

    DosCreateEventSem(nullptr, &appState.hevResume, 0, FALSE);
    DosCreateEventSem(nullptr, &appState.hevFinished, 0, FALSE);

    appState.ptrArrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    appState.ptrWait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    appState.ptrCurrent = appState.ptrArrow;
    appState.hwndPopup = 0;

    appState.lineHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    appState.buttonHeight =
        2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME) + WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    // Two rows of buttons, three lines of summaries and one of the row status.
    appState.headerHeight = 4 * appState.lineHeight + 2 * appState.buttonHeight;
}

void createMainWindow()
{
    WinRegisterClass(anchor, "Tandrel", mainWindowProc, CS_SIZEREDRAW, 4);
    ULONG flags = FRAME_FLAGS;
    HWND client = 0;
    appState.hwndFrame =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Tandrel", "Tandrel", 0, 0, ID_MAIN_WINDOW, &client);
    appState.hwndClient = client;
    WinShowWindow(appState.hwndFrame, TRUE);
}

void watchEndSignals() { platformWatchEndSignals(appState.hwndFrame); }

void attachHelp(PCSZ helpLibrary)
{
    HELPINIT init{};
    init.cb = sizeof init;
    init.ulReturnCode = 0;
    init.pszTutorialName = nullptr;
    init.phtHelpTable = reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(0xFFFF0000u | ID_HELP_TABLE));
    init.hmodHelpTableModule = 0;
    init.hmodAccelActionBarModule = 0;
    init.idAccelTable = 0;
    init.idActionBar = 0;
    init.pszHelpWindowTitle = const_cast<char*>("Tandrel Help");
    init.fShowPanelId = 0;
    init.pszHelpLibraryName = const_cast<char*>(helpLibrary);
    appState.hwndHelp = WinCreateHelpInstance(anchor, &init);
    if (appState.hwndHelp) {
        WinAssociateHelpInstance(appState.hwndHelp, appState.hwndFrame);
    } else {
        WinAlarm(HWND_DESKTOP, WA_NOTE);
        showWarning(HWND_DESKTOP, "Tandrel", "Could not initialize help sytem.");
    }
}

namespace {

bool isDirectory(PCSZ path)
{
    FILESTATUS3 status;
    return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
           (status.attrFile & FILE_DIRECTORY) != 0;
}

void openWithSource(PCSZ directory)
{
    char source[CCHMAXPATH + 1];
    if (absoluteDirectory(directory, source) && isDirectory(source) && absoluteDirectory(".", appState.targetDir)) {
        std::memcpy(appState.sourceDir, source, sizeof source);
    } else {
        appState.targetDir[0] = '\0';
        char text[340];
        std::snprintf(text, sizeof text, "%.260s is not a directory that can be compared.", directory);
        showWarning(HWND_DESKTOP, "Tandrel", text);
    }
    WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_DIRECTORIES), nullptr);
}

}  // namespace

void handleCommandLine(int argc, char** argv)
{
    if (argc == 2) {
        if (compareNames(argv[1], "REMOVE_TANDREL_NOW") == 0 &&
            askYesNo(HWND_DESKTOP, "Tandrel", "Remove Tandrel Settings ?")) {
            PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", nullptr, nullptr, 0);
            DosExit(EXIT_PROCESS, 0);
        }
        // A single directory, as a file manager's "Open with" passes it: the
        // dialog opens with it as the source and the current directory as the
        // target. Anything else opens the dialog as a start without arguments.
        if (compareNames(argv[1], "REMOVE_TANDREL_NOW") != 0) openWithSource(argv[1]);
        return;
    }
    if (argc == 3) {
        // Each directory is made absolute once, here, against the directory
        // the program was started in: the scans then never depend on where
        // the last one left the current directory.
        bool fits = absoluteDirectory(argv[1], appState.sourceDir);
        fits = absoluteDirectory(argv[2], appState.targetDir) && fits;
        if (fits) {
            requestCompareRun();
            return;
        }
        // A directory too long to name its files in is refused, not cut, and
        // the dialog starts afresh from the current directory.
        appState.sourceDir[0] = '\0';
        appState.targetDir[0] = '\0';
        showWarning(HWND_DESKTOP, "Tandrel",
                    "A directory on the command line is too long: the paths of its files would pass 260 characters.");
    }
    WinPostMsg(appState.hwndClient, WM_COMMAND, MPFROMSHORT(CMD_DIRECTORIES), nullptr);
}

void runMessageLoop()
{
    QMSG message;
    while (WinGetMsg(anchor, &message, 0, 0, 0)) WinDispatchMsg(anchor, &message);
}

void releaseState()
{
    // A worker or a compare run still under way is done with the shared state
    // first. Once no file is in hand, a further signal may end the process at
    // once: a comparison only reads.
    waitForOperation();
    platformEndSignalsAtOnce(TRUE);
    stopContentCompare();
    waitForCompareRuns();
    for (PSZ* text : {&appState.sourceDir, &appState.targetDir, &appState.pickedSourcePath, &appState.pickedTargetPath,
                      &appState.fileMask, &appState.excludePatterns, &appState.editorProgram,
                      &appState.compareProgram}) {
        std::free(*text);
        *text = nullptr;
    }
    DosCloseEventSem(appState.hevResume);
    DosCloseEventSem(appState.hevFinished);
    WinDestroyHelpInstance(appState.hwndHelp);
    WinDestroyWindow(appState.hwndFrame);
    WinDestroyMsgQueue(queue);
    WinTerminate(anchor);
}

int tandrelMain(int argc, char** argv)
{
    // --help and --version answer without a display; the arguments after
    // the options are handled as the whole command line.
    int first = 1;
    ComparisonOptions chosen;
    if (int status = takeOptions(argc, argv, first, chosen); status >= 0) return status;
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + first, argv + argc);
    argc = static_cast<int>(arguments.size());
    argv = arguments.data();

    // Benchmarks time the whole program from its start to a filled view.
    quitAfterComparison(std::getenv("TANDREL_QUIT_AFTER_COMPARE") != nullptr);
    initialiseState();
    if (chosen.readContents) readContentsInNextRun();
    excludeInEveryRun(chosen.excludePatterns);
    createMainWindow();
    // Over the profile's last choice, before any comparison: for this run
    // only, as the Select Directories dialog would set them.
    if (chosen.includeSubdirectories) appState.includeSubdirectories = 1;
    if (chosen.showHiddenFiles) appState.showHiddenFiles = 1;
    watchEndSignals();
    attachHelp();
    handleCommandLine(argc, argv);
    WinSetFocus(HWND_DESKTOP, appState.hwndContainer);
    runMessageLoop();
    releaseState();
    return 0;
}
