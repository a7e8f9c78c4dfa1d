#include "TitleStatus.h"

#include "ContainerOperations.h"
#include "state/AppState.h"
#include "state/TandrelRes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* screeningLabel(USHORT screenMode)
{
    switch (screenMode) {
    case SCREEN_COMMON_MISMATCHES:
        return "All common mismatches";
    case SCREEN_MISMATCHES:
        return "All mismatches";
    default:
        return "All files";
    }
}

// What a comparison listed beyond one level of plain files, after the mask;
// nothing when it listed just that.
const char* treeNote()
{
    if (appState.includeSubdirectories && appState.showHiddenFiles) return " (subdirectories, hidden files)";
    if (appState.includeSubdirectories) return " (subdirectories)";
    if (appState.showHiddenFiles) return " (hidden files)";
    return "";
}

// The kinds of rows the view hides, after how it is screened: ", hiding
// equal, only in target"; with three hidden the one left is named instead,
// so that the line still fits a third of the window. Empty while every row
// shows.
std::string hiddenNote()
{
    const struct {
        ULONG kind;
        const char* hidden;
        const char* alone;
    } kinds[] = {{HIDE_EQUAL, "equal", "equal"},
                 {HIDE_DIFFERING, "differing", "differing"},
                 {HIDE_SOURCE_ONLY, "only in source", "source-only"},
                 {HIDE_TARGET_ONLY, "only in target", "target-only"}};
    std::string note, left;
    int hidden = 0;
    for (const auto& k : kinds) {
        if (!(appState.hiddenKinds & k.kind)) {
            left = k.alone;
            continue;
        }
        hidden += 1;
        note += (note.empty() ? ", hiding " : ", ") + std::string(k.hidden);
    }
    if (hidden == 3) return ", showing only the " + left + " rows";
    if (hidden == 4) return ", hiding every row";
    return note;
}

// What a listing without subdirectories did not compare, where it left
// out anything: "; 12 subdirs, 3 hidden files not compared" (short words,
// so that the line fits the middle third of a window of 800 pixels).
void notComparedNote(char* note, size_t size)
{
    const unsigned long directories = appState.skippedSubdirectories, hidden = appState.skippedHiddenFiles;
    char parts[2][40] = {"", ""};
    if (directories)
        std::snprintf(parts[0], sizeof parts[0], "%lu %s", directories,
                      directories == 1 ? "subdir" : "subdirs");
    if (hidden) std::snprintf(parts[1], sizeof parts[1], "%lu hidden %s", hidden, hidden == 1 ? "file" : "files");
    if (directories || hidden)
        std::snprintf(note, size, "; %s%s%s not compared", parts[0], directories && hidden ? ", " : "", parts[1]);
    else
        note[0] = '\0';
}

}  // namespace

void updateTitleStatus(HWND hwnd, BOOL title)
{
    if (title) {
        char text[80];
        std::snprintf(text, sizeof text, "%s - %d selected", "Tandrel",
                      static_cast<int>(cnrSelectedCount(appState.hwndContainer)));
        WinSetWindowText(appState.hwndFrame, text);
        return;
    }
    const char* label = screeningLabel(appState.screenMode);
    auto* text = static_cast<char*>(std::malloc(340));
    if (!text) return;  // this one update is skipped
    // What the exclude patterns left out, only where they left out anything.
    char excluded[32] = "";
    if (ULONG count = appState.excludedCount; count != 0)
        std::snprintf(excluded, sizeof excluded, ", %lu excluded", static_cast<unsigned long>(count));
    char skipped[96];
    notComparedNote(skipped, sizeof skipped);
    // Each line short enough for the middle third of a narrow window: what
    // was listed (and what not), how it is screened (and what it hides), what
    // the comparison found.
    std::snprintf(text, 340, "%s%s%s\n%s%s\n%lu differences%s", appState.fileMask ? appState.fileMask : "",
                  treeNote(), skipped, label, hiddenNote().c_str(), static_cast<unsigned long>(appState.differences),
                  excluded);
    WinSetDlgItemText(hwnd, ID_STATUS_TEXT, text);
    std::free(text);
}

BOOL enableSelectionButtons(BOOL enable)
{
    const ULONG buttons[] = {CMD_COPY_TO_TARGET, CMD_SOURCE_FUNCTIONS, CMD_COPY_TO_SOURCE, CMD_TARGET_FUNCTIONS};
    for (ULONG id : buttons) WinEnableWindow(WinWindowFromID(appState.hwndClient, id), enable);
    return enable;
}
