// The help manager: a help instance over the program's help library.
//
// The library is a text file of panels:
//     .panel 256 Title of the panel
//     lines of the panel's text ...
// Lines before the first panel, and lines starting with '#', are comments.
#include "../WinHelp.h"
#include "Presentation.h"
#include "Resources.h"
#include "TestHooks.h"
#include "WindowRecord.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace win {

namespace {

struct HelpPanel {
    std::string title;
    std::string body;
};

// The help instance's data: its window title and the panels read from the library, keyed by panel
// id.
struct HelpData : ControlData {
    std::string windowTitle;
    std::map<ULONG, HelpPanel> panels;
};

// A line starting ".panel " opens the panel whose id is the number after it, and the rest of that
// line is its title. Later lines join that panel's body, each ending in a newline, until the next
// panel. Returns false when the file cannot be opened or holds no panel.
bool loadLibrary(const std::string& path, std::map<ULONG, HelpPanel>& panels)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    HelpPanel* panel = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind(".panel ", 0) == 0) {
            std::istringstream words(line.substr(7));
            ULONG id = 0;
            words >> id;
            std::string title;
            std::getline(words >> std::ws, title);
            // A repeated id selects the same panel, so its title is replaced and its body keeps
            // growing. An id that does not parse gives panel 0.
            panel = &panels[id];
            panel->title = title;
            continue;
        }
        // Lines before the first panel and lines starting with '#' are dropped. An empty line is
        // kept as a blank line of the body.
        if (!panel || (!line.empty() && line[0] == '#')) continue;
        panel->body += line + "\n";
    }
    return !panels.empty();
}

MRESULT helpWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WindowRecord* record = findWindow(hwnd);
    // Only HM_DISPLAY_HELP is handled here, with the panel id in mp1. An unknown id returns 1 and
    // shows nothing. A known id is reported to the test hooks and then shown.
    if (!record || msg != HM_DISPLAY_HELP) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    auto& data = static_cast<HelpData&>(*record->data);
    ULONG panelId = LONGFROMMP(mp1);
    auto found = data.panels.find(panelId);
    if (found == data.panels.end()) return MRFROMLONG(1);
    testhooks::helpShown(panelId);
    present::showHelpWindow(*record, data.windowTitle, found->second.title, found->second.body);
    return nullptr;
}

}  // namespace

}  // namespace win

using namespace win;

HWND WinCreateHelpInstance(HAB /*hab*/, PHELPINIT phinitHMInitStructure)
{
    if (!phinitHMInitStructure) return 0;
    return onUiThread<HWND>([&]() -> HWND {
        HELPINIT& init = *phinitHMInitStructure;
        auto data = std::make_unique<HelpData>();
        std::string path = findDataFile(init.pszHelpLibraryName ? init.pszHelpLibraryName : "");
        // The library is loaded before any window is made. A missing or empty library sets
        // ulReturnCode and returns 0, leaving nothing to destroy.
        if (path.empty() || !loadLibrary(path, data->panels)) {
            init.ulReturnCode = 0x1003;  // the library could not be loaded
            return 0;
        }
        data->windowTitle = init.pszHelpWindowTitle ? init.pszHelpWindowTitle : "Help";
        registerBuiltInClass("#HELP", helpWndProc, Kind::HelpInstance);
        // The instance is an object window, and its record takes ownership of the loaded panels.
        HWND instance = WinCreateWindow(HWND_OBJECT, "#HELP", nullptr, 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr,
                                        nullptr);
        WindowRecord* record = findWindow(instance);
        if (!record) return 0;
        record->data = std::move(data);
        init.ulReturnCode = 0;
        return instance;
    });
}

BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp)
{
    // The instance handle is stored on the application window's record without checking it.
    // keyPressed relies on this handle to send WM_HELP to a frame's client on F1.
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* app = findWindow(hwndApp);
        if (!app) return FALSE;
        app->helpInstance = hwndHelpInstance;
        return TRUE;
    });
}

BOOL WinDestroyHelpInstance(HWND hwndHelpInstance)
{
    // Handles that are not help instances are refused. The help window is closed before the
    // instance window is destroyed.
    return onUiThread<BOOL>([&]() -> BOOL {
        WindowRecord* record = findWindow(hwndHelpInstance);
        if (!record || record->kind != Kind::HelpInstance) return FALSE;
        present::destroyHelpWindow(*record);
        return WinDestroyWindow(hwndHelpInstance);
    });
}
