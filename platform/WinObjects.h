// Desktop objects: files opened with the desktop's default application.
#pragma once

#include "WinTypes.h"

// A handle for an existing file, 0 when there is none.
HOBJECT WinQueryObject(PCSZ pszObjectID);
// "OPEN=DEFAULT" opens the object with the desktop's default application.
BOOL WinSetObjectData(HOBJECT hObject, PCSZ pszSetupString);
