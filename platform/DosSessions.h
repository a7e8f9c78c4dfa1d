// Session manager: starting another program.
#pragma once

#include "ErrorCodes.h"
#include "PlatformTypes.h"

constexpr USHORT SSF_RELATED_INDEPENDENT = 0;
constexpr USHORT SSF_RELATED_CHILD = 1;
constexpr USHORT SSF_FGBG_FORE = 0;
constexpr USHORT SSF_FGBG_BACK = 1;
constexpr USHORT SSF_TRACEOPT_NONE = 0;

// The fields up to the termination queue; Length is sizeof(STARTDATA).
struct STARTDATA {
    USHORT Length;
    USHORT Related;
    USHORT FgBg;
    USHORT TraceOpt;
    PSZ PgmTitle;
    PSZ PgmName;
    PBYTE PgmInputs;
    PBYTE TermQ;
};
using PSTARTDATA = STARTDATA*;

// Starts PgmName, found on PATH unless it names a path, with PgmInputs split
// at blanks into its arguments; a part in double quotes is one argument,
// blanks and all, without its quotes. No shell sees the arguments; an argument
// that is a path on a mapped drive ("C:\a\FOO.TXT") reaches the program as
// the host path it names. The program runs detached and is never waited
// for. 0 when it started; ERROR_FILE_NOT_FOUND when there is no such
// program, another code when it could not be run.
APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);

// Our own extension. The host path of the program DosStartSession would
// start for pszProgram, found as it finds PgmName, in pBuf. 0;
// ERROR_FILE_NOT_FOUND when there is none; ERROR_BUFFER_OVERFLOW when it
// does not fit. Starts nothing; from any thread.
APIRET DosQueryProgramPath(PCSZ pszProgram, PCHAR pBuf, ULONG cbBuf);

// The value of the environment variable pszName in *ppszValue; 0, or
// ERROR_ENVVAR_NOT_FOUND when it is not set.
APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue);
