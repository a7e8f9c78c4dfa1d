// Control program: threads, event semaphores, the critical section and the
// process's error pop-up setting.
#pragma once

#include "ErrorCodes.h"
#include "PlatformTypes.h"

using PFNTHREAD = void (*)(ULONG);

// DosCreateThread flags: 0 runs the thread at once.
constexpr ULONG CREATE_READY = 0;

// DosExit actions.
constexpr ULONG EXIT_THREAD = 0;
constexpr ULONG EXIT_PROCESS = 1;

// Semaphore waits.
constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFFu;
constexpr ULONG SEM_IMMEDIATE_RETURN = 0;

// Semaphore attributes.
constexpr ULONG DC_SEM_SHARED = 0x01;

// DosError settings.
constexpr ULONG FERR_DISABLEHARDERR = 0x0000;
constexpr ULONG FERR_ENABLEHARDERR = 0x0001;

// Starts `pfn(param)` on a new detached thread with at least `cbStack` bytes
// of stack.
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack);
// EXIT_THREAD ends the calling thread; EXIT_PROCESS ends the process at once.
[[noreturn]] void DosExit(ULONG action, ULONG result);

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState);
APIRET DosCloseEventSem(HEV hev);
APIRET DosPostEventSem(HEV hev);
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt);
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);

// One process-wide lock, recursive for its holder.
APIRET DosEnterCritSec();
APIRET DosExitCritSec();

APIRET DosError(ULONG error);
