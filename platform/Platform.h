// The platform services the program calls. The program includes this header
// and nothing of the host system or of Qt.
#pragma once

#include "DosFiles.h"
#include "DosSessions.h"
#include "DosThreads.h"
#include "ErrorCodes.h"
#include "Gpi.h"
#include "PlatformTypes.h"
#include "Profile.h"
#include "WinContainer.h"
#include "WinControls.h"
#include "WinDialogs.h"
#include "WinHelp.h"
#include "WinObjects.h"
#include "WinResources.h"
#include "WinTypes.h"
#include "WinWindows.h"
