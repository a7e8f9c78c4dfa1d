// Desktop objects: a file, opened with the desktop's default application.
#include "../WinObjects.h"
#include "../dos/DriveTable.h"
#include "../dos/UiWaitHooks.h"
#include "TestHooks.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex objectsMutex;
std::map<HOBJECT, std::string> objects;
HOBJECT nextObject = 1;

}  // namespace

HOBJECT WinQueryObject(PCSZ pszObjectID)
{
    dos::ResolvedPath path;
    if (dos::resolvePath(pszObjectID, path) != 0) return 0;
    struct stat st;
    if (stat(path.host.c_str(), &st) != 0) return 0;
    std::lock_guard<std::mutex> lock(objectsMutex);
    for (const auto& [handle, host] : objects)
        if (host == path.host) return handle;
    HOBJECT handle = nextObject++;
    objects[handle] = path.host;
    return handle;
}

BOOL WinSetObjectData(HOBJECT hObject, PCSZ pszSetupString)
{
    std::string host;
    {
        std::lock_guard<std::mutex> lock(objectsMutex);
        auto found = objects.find(hObject);
        if (found == objects.end()) return FALSE;
        host = found->second;
    }
    std::string setup = pszSetupString ? pszSetupString : "";
    if (setup.find("OPEN=DEFAULT") == std::string::npos) return FALSE;
    if (testhooks::openObject(host)) return TRUE;
    // The desktop's opener, started as a program of its own with the file as its one argument.
    return dos::startDetached("xdg-open", {host}) == 0 ? TRUE : FALSE;
}
