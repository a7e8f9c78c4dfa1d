#include "DirectoriesDialog.h"

#include "SettingsStore.h"
#include "engine/DirectoryListing.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr ULONG PATH = CCHMAXPATH + 1;

// One half of the dialog: its drive list, its directory list, its path line
// and the path it shows.
struct Side {
    ULONG drives;
    ULONG directories;
    ULONG pathLine;
    PSZ picked;
};

Side sourceSide() { return {ID_SOURCE_DRIVES, ID_SOURCE_DIRECTORIES, ID_SOURCE_PATH, appState.pickedSourcePath}; }
Side targetSide() { return {ID_TARGET_DRIVES, ID_TARGET_DIRECTORIES, ID_TARGET_PATH, appState.pickedTargetPath}; }

bool atRoot(PCSZ path) { return path[3] == '\0'; }

void showPicked(HWND dialog, const Side& side)
{
    WinSetDlgItemText(dialog, side.pathLine, side.picked);
    fillDirectoryList(WinWindowFromID(dialog, side.directories), side.picked);
}

// The text of the list's selected item; false when none is selected.
bool selectedItem(HWND dialog, ULONG list, char* text, SHORT length)
{
    auto index = static_cast<SHORT>(
        SHORT1FROMMR(WinSendDlgItemMsg(dialog, list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr)));
    if (index == LIT_NONE) return false;
    WinSendDlgItemMsg(dialog, list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, length), text);
    return true;
}

void driveChosen(HWND dialog, const Side& side)
{
    char letter[2] = "";
    if (!selectedItem(dialog, side.drives, letter, sizeof letter)) return;
    // The root of that drive; the directory that was current there is not restored.
    std::snprintf(side.picked, PATH, "%s:\\", letter);
    showPicked(dialog, side);
}

void directoryChosen(HWND dialog, const Side& side)
{
    char name[PATH] = "";
    if (!selectedItem(dialog, side.directories, name, sizeof name)) return;
    if (std::strcmp(name, "..") == 0) {
        parentPath(side.picked);
    } else {
        // A directory is entered only when a name within it still fits a
        // path of 260 characters: the path is never cut, and a directory
        // whose files could not be named could not be compared.
        size_t length = std::strlen(side.picked) + (atRoot(side.picked) ? 0 : 1) + std::strlen(name);
        if (length + 2 > CCHMAXPATH) {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            return;
        }
        if (!atRoot(side.picked)) std::strcat(side.picked, "\\");
        std::strcat(side.picked, name);
    }
    showPicked(dialog, side);
}

void initDialog(HWND dialog)
{
    WinSendDlgItemMsg(dialog, appState.screenMode, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendDlgItemMsg(dialog, ID_COMPARE_BY_SIZE, BM_SETCHECK, MPFROMSHORT(appState.compareBySize ? 1 : 0), nullptr);
    WinSendDlgItemMsg(dialog, ID_INCLUDE_SUBDIRECTORIES, BM_SETCHECK,
                      MPFROMSHORT(appState.includeSubdirectories ? 1 : 0), nullptr);
    WinSendDlgItemMsg(dialog, ID_SHOW_HIDDEN_FILES, BM_SETCHECK,
                      MPFROMSHORT(appState.showHiddenFiles ? 1 : 0), nullptr);
    WinSendDlgItemMsg(dialog, ID_SKIP_VERSION_CONTROL, BM_SETCHECK,
                      MPFROMSHORT(appState.skipVersionControl ? 1 : 0), nullptr);
    WinEnableWindow(WinWindowFromID(dialog, ID_SKIP_VERSION_CONTROL), appState.includeSubdirectories ? TRUE : FALSE);
    WinSendDlgItemMsg(dialog, ID_FILE_MASK, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH), nullptr);
    WinSetDlgItemText(dialog, ID_FILE_MASK, appState.fileMask);

    if (appState.sourceDir[0] == '\0') {
        fillDriveList(WinWindowFromID(dialog, ID_SOURCE_DRIVES), appState.sourceDir);
        fillDriveList(WinWindowFromID(dialog, ID_TARGET_DRIVES), appState.targetDir);
    } else {
        fillDriveList(WinWindowFromID(dialog, ID_SOURCE_DRIVES), nullptr);
        fillDriveList(WinWindowFromID(dialog, ID_TARGET_DRIVES), nullptr);
    }
    std::memcpy(appState.pickedSourcePath, appState.sourceDir, PATH);
    std::memcpy(appState.pickedTargetPath, appState.targetDir, PATH);
    WinSetDlgItemText(dialog, ID_SOURCE_PATH, appState.pickedSourcePath);
    WinSetDlgItemText(dialog, ID_TARGET_PATH, appState.pickedTargetPath);
    fillDirectoryList(WinWindowFromID(dialog, ID_SOURCE_DIRECTORIES), appState.pickedSourcePath);
    fillDirectoryList(WinWindowFromID(dialog, ID_TARGET_DIRECTORIES), appState.pickedTargetPath);

    WinSendDlgItemMsg(dialog, ID_FILE_MASK, EM_SETSEL, MPFROM2SHORT(0, CCHMAXPATH), nullptr);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, ID_FILE_MASK));
}

// 1 when the check box is checked, else 0.
ULONG isChecked(HWND dialog, ULONG id)
{
    return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, nullptr, nullptr)) ? 1 : 0;
}

void acceptDialog(HWND dialog)
{
    std::memcpy(appState.sourceDir, appState.pickedSourcePath, PATH);
    std::memcpy(appState.targetDir, appState.pickedTargetPath, PATH);
    WinQueryDlgItemText(dialog, ID_FILE_MASK, PATH, appState.fileMask);
    appState.compareBySize = isChecked(dialog, ID_COMPARE_BY_SIZE);
    const ULONG subdirectories = appState.includeSubdirectories, hiddenFiles = appState.showHiddenFiles;
    appState.includeSubdirectories = isChecked(dialog, ID_INCLUDE_SUBDIRECTORIES);
    appState.showHiddenFiles = isChecked(dialog, ID_SHOW_HIDDEN_FILES);
    appState.skipVersionControl = isChecked(dialog, ID_SKIP_VERSION_CONTROL);
    // The next start without -r or -a takes the choices the user changed
    // here; one left as -r or -a made it is that run's alone. A failed write
    // loses only that.
    saveListingChoices(appState.includeSubdirectories != subdirectories, appState.showHiddenFiles != hiddenFiles);
    for (USHORT mode : {SCREEN_COMMON_MISMATCHES, SCREEN_MISMATCHES, SCREEN_ALL}) {
        if (SHORT1FROMMR(WinSendDlgItemMsg(dialog, mode, BM_QUERYCHECK, nullptr, nullptr))) {
            appState.screenMode = mode;
            break;
        }
    }
    WinDismissDlg(dialog, 1);
}

}  // namespace

ULONG fillDriveList(HWND list, PSZ path)
{
    ULONG drive = 0, map = 0;
    DosQueryCurrentDisk(&drive, &map);
    if (path) {
        std::snprintf(path, PATH, "%c:\\", static_cast<char>(64 + drive));
        // The rest of the 261-byte buffer, behind "X:\".
        ULONG length = PATH - 3;
        if (DosQueryCurrentDir(drive, reinterpret_cast<PBYTE>(path + 3), &length) != NO_ERROR) path[3] = '\0';
    }
    if (list) {
        for (ULONG bit = 0; bit < 26; ++bit) {
            if (!(map & (1u << bit))) continue;
            char letter[2] = {static_cast<char>('A' + bit), '\0'};
            WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), letter);
        }
    }
    return 1;
}

ULONG fillDirectoryList(HWND list, PCSZ path)
{
    WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    DosSetDefaultDisk(static_cast<ULONG>(static_cast<unsigned char>(letter)) - 64);
    DosSetCurrentDir(path);

    // The way up is offered whether or not the directory can be listed: a
    // directory that is gone or unreadable is no dead end.
    if (!atRoot(path)) WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(".."));
    // The path is named in the pattern, so the listing never depends on the
    // current directory.
    char pattern[PATH];
    if (!searchPattern(path, "*", pattern)) return 1;  // nothing in it can be named
    HDIR handle = HDIR_SYSTEM;
    FILEFINDBUF3 found;
    ULONG count = 1;
    for (APIRET rc = DosFindFirst(pattern, &handle, MUST_HAVE_DIRECTORY | FILE_DIRECTORY, &found, sizeof found, &count,
                                  FIL_STANDARD);
         rc == NO_ERROR; rc = DosFindNext(handle, &found, sizeof found, &count)) {
        if (std::strcmp(found.achName, ".") == 0) continue;
        if (std::strcmp(found.achName, "..") == 0) continue;  // offered above
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), found.achName);
        count = 1;
    }
    DosFindClose(handle);
    return 1;
}

PSZ parentPath(PSZ path)
{
    for (size_t i = std::strlen(path); i-- > 1;) {
        if (path[i] == '\\') {
            path[i] = '\0';
            break;
        }
    }
    if (path[2] == '\0') {
        std::strcat(path, "\\");
        return nullptr;
    }
    return path;
}

MRESULT directoriesDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        initDialog(hwnd);
        return MRFROMLONG(TRUE);
    case WM_CONTROL:
        // The version-control directories are a tree's: their box is
        // offered while subdirectories are, its check kept either way.
        if (SHORT1FROMMP(mp1) == ID_INCLUDE_SUBDIRECTORIES && SHORT2FROMMP(mp1) == BN_CLICKED) {
            WinEnableWindow(WinWindowFromID(hwnd, ID_SKIP_VERSION_CONTROL),
                            isChecked(hwnd, ID_INCLUDE_SUBDIRECTORIES) ? TRUE : FALSE);
            return nullptr;
        }
        if (SHORT2FROMMP(mp1) != LN_ENTER) break;
        switch (SHORT1FROMMP(mp1)) {
        case ID_SOURCE_DRIVES:
            driveChosen(hwnd, sourceSide());
            return nullptr;
        case ID_TARGET_DRIVES:
            driveChosen(hwnd, targetSide());
            return nullptr;
        case ID_SOURCE_DIRECTORIES:
            directoryChosen(hwnd, sourceSide());
            return nullptr;
        case ID_TARGET_DIRECTORIES:
            directoryChosen(hwnd, targetSide());
            return nullptr;
        default:
            break;
        }
        break;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            acceptDialog(hwnd);
            return nullptr;
        case DID_CANCEL:
            WinDismissDlg(hwnd, 0);
            return nullptr;
        default:
            // Deleting a directory (1012) is not offered: no control sends it.
            return nullptr;
        }
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
