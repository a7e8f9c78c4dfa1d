// Control program: drives, directories, searches and file operations.
// Paths are platform paths: "X:" and a path with '\' or '/' separators
// (see platform/PlatformDrives.h for how drives map onto the host).
#pragma once

#include "ErrorCodes.h"
#include "PlatformTypes.h"

#include <cstddef>

// File attributes.
constexpr ULONG FILE_NORMAL = 0x0000;
constexpr ULONG FILE_READONLY = 0x0001;
constexpr ULONG FILE_HIDDEN = 0x0002;
constexpr ULONG FILE_SYSTEM = 0x0004;
constexpr ULONG FILE_DIRECTORY = 0x0010;
constexpr ULONG FILE_ARCHIVED = 0x0020;
// Our own: a symbolic link listed as an entry of its own (LINKS_AS_ENTRIES).
constexpr ULONG FILE_LINK = 0x0080;

// Search attributes that an entry must have (in the second byte).
constexpr ULONG MUST_HAVE_READONLY = FILE_READONLY << 8;
constexpr ULONG MUST_HAVE_HIDDEN = FILE_HIDDEN << 8;
constexpr ULONG MUST_HAVE_SYSTEM = FILE_SYSTEM << 8;
constexpr ULONG MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8;
constexpr ULONG MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8;

// Our own extension, for walking a tree, given with FILE_DIRECTORY: every
// directory comes back whatever the name mask says (the mask still chooses
// among the files); "." and ".." never come back; and a symbolic link to a
// directory does not come back at all, so that a walk never follows one.
// Links to files are followed, as in every search. The user's own trash
// directories (the home trash, and .Trash and .Trash-$uid at the top of a
// mount) never come back either: what was deleted is not part of a tree.
constexpr ULONG FIND_WALK = 0x00010000;

// Our own extension, given with FIND_WALK: the search also returns what a
// walk cannot take, so that the walker can name it, never to open it. An
// entry that is neither a file nor a directory comes back (FILE_SYSTEM
// asked or not) marked with its kind, FILE_PIPE, FILE_SOCKET or FILE_DEVICE;
// a name that holds '\', which no platform path can hold, comes back as the
// host holds it, marked FILE_NOPATH. The mask and FILE_HIDDEN choose among
// them as among other entries.
constexpr ULONG FIND_LEFT_OUT = 0x00020000;

// Our own extension: the marks in attrFile of what a walk cannot take
// (FIND_LEFT_OUT); no other search sets them.
constexpr ULONG FILE_PIPE = 0x00100000;
constexpr ULONG FILE_SOCKET = 0x00200000;
constexpr ULONG FILE_DEVICE = 0x00400000;
constexpr ULONG FILE_NOPATH = 0x00800000;
constexpr ULONG FILE_LEFT_OUT_MARKS = FILE_PIPE | FILE_SOCKET | FILE_DEVICE | FILE_NOPATH;

// Search handles.
constexpr HDIR HDIR_SYSTEM = 1;
constexpr HDIR HDIR_CREATE = 0xFFFFFFFFu;

// Information levels.
constexpr ULONG FIL_STANDARD = 1;
constexpr ULONG FIL_STANDARDL = 11;  // sizes in 64 bits: FILEFINDBUF3L, FILESTATUS3L

// DosCopy options.
constexpr ULONG DCPY_EXISTING = 0x0001;
// Our own, with DCPY_EXISTING: a file the copy replaces is first kept in the
// desktop's Trash of its file system (as DosTrash puts a file there), then
// the copy is renamed over it, so the name never stands empty (on a file
// system without hard links, FAT and exFAT, the old file itself moves into
// the Trash first, and the name stands empty for that instant). Where the old
// file cannot be kept (ERROR_NO_TRASH, ERROR_DISK_FULL, ...) it is not
// replaced: the call fails and the target stays as it was.
constexpr ULONG DCPY_KEEPREPLACED = 0x10000;

// DosOpen: actions.
constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
constexpr ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;

// DosOpen: access and sharing.
constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
// The file is read from its start to its end: the system reads ahead.
constexpr ULONG OPEN_FLAGS_SEQUENTIAL = 0x0100;

// DosOpen: what was done.
constexpr ULONG FILE_EXISTED = 0x0001;
constexpr ULONG FILE_CREATED = 0x0002;
constexpr ULONG FILE_TRUNCATED = 0x0003;

#pragma pack(push, 2)

// Date word: day 1-31, month 1-12, years counted from 1980.
struct FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;
};

// Time word: seconds divided by two, minutes, hours.
struct FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
};

// Level-1 find record, one entry per search call.
struct FILEFINDBUF3 {
    ULONG oNextEntryOffset;
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[256];
};

// Level-1 file information.
struct FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
};

#pragma pack(pop)

static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2);
static_assert(sizeof(FILEFINDBUF3) == 286);
static_assert(sizeof(FILESTATUS3) == 24);

// Large-file find record (FIL_STANDARDL): the sizes whole, in 64 bits.
// After the name this platform adds the exact last-write time, which the
// date and time words cannot hold before 1980. The record is ours alone,
// never stored or exchanged, so it keeps its fields' natural alignment:
// packed, the time after the name would stand where no 64-bit read may
// take it.
struct FILEFINDBUF3L {
    ULONG oNextEntryOffset;
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    LONGLONG cbFile;
    LONGLONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[256];
    LONGLONG lastWriteSeconds;  // seconds since 1970-01-01 00:00 UTC
};

static_assert(alignof(FILEFINDBUF3L) == alignof(LONGLONG));
static_assert(offsetof(FILEFINDBUF3L, cbFile) % alignof(LONGLONG) == 0 &&
              offsetof(FILEFINDBUF3L, lastWriteSeconds) % alignof(LONGLONG) == 0);

// Large-file information (FIL_STANDARDL: DosQueryPathInfo, DosQueryFileInfo, and
// DosSetPathInfo, which sets lastWriteSeconds and read-only only): the sizes
// whole, and, as this platform adds, the exact last-write time. Ours alone,
// naturally aligned like the find record.
struct FILESTATUS3L {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    LONGLONG cbFile;
    LONGLONG cbFileAlloc;
    ULONG attrFile;
    LONGLONG lastWriteSeconds;  // seconds since 1970-01-01 00:00 UTC
};

using PFILEFINDBUF3 = FILEFINDBUF3*;
using PFILEFINDBUF3L = FILEFINDBUF3L*;
using PFILESTATUS3 = FILESTATUS3*;

// Drives: 1 is A, 3 is C.
APIRET DosSetDefaultDisk(ULONG disknum);
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET DosSetCurrentDir(PCSZ pszDir);
// Writes the drive's current directory without drive or leading '\'
// (empty at a root). disknum 0 is the current drive.
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);

// Searches. One entry comes back per call, in ascending byte order of names.
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                    ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);

// Our own extension. The identity of the directory that the open search
// hDir read: two searches with the same volume and file number read the
// same directory, however it was named (a bind mount that leads back up a
// tree). Asked after DosFindFirst, so that a walk can tell a directory it
// has entered before. ERROR_INVALID_HANDLE when no search is open.
APIRET DosQueryFindIdentity(HDIR hDir, ULONGLONG* pVolumeId, ULONGLONG* pFileId);

// Our own extension. Names the base directories of the calling thread's
// file calls (the two compared directories of a run; either may be
// nullptr): each is opened now, by its path as named, and held until the
// next call (DosSetBaseDirs(nullptr, nullptr) ends them). Every file call
// of this thread (DosCopy, DosMove, DosDelete, DosDeleteDir, DosTrash,
// DosOpen, DosQueryPathInfo, DosSetPathInfo, DosQueryLinkText,
// DosQueryPathIdentity, DosCreateDir, DosFinishDir) whose path
// lies below a base reaches the file's directory from the held descriptor
// without following a symbolic link on the way and without leaving the
// base; a link there fails the call with ERROR_LINK_ON_PATH, and nothing is
// read or written. A base that cannot be opened is told (the first failure
// is returned) and the other is held all the same; every path below a base
// that could not be opened fails with that base's failure, even should the
// directory appear later. Whether a link in the file's own place is followed is
// each call's rule. Every file call, base or not, resolves its path once and
// acts on the directory it reached (platform/dos/ReachedPath.h).
APIRET DosSetBaseDirs(PCSZ pszFirst, PCSZ pszSecond);

// Our own extension. Holds up to two directories for the calling thread's
// file calls (either may be nullptr; DosHoldDirs(nullptr, nullptr) lets
// them go): each is reached now, as a file's directory is (below a base
// without a link on the way), and held until the next call or new bases.
// Until then a file call on a file directly in a held directory reaches it
// from the held descriptor without looking the directory up again: the
// directory as it was when held, even should it be renamed meanwhile. For a
// thread that works through the files of one directory after another.
// Returns the first failure to reach one (the other is held all the same);
// calls then reach that directory as before, and meet its failure there.
APIRET DosHoldDirs(PCSZ pszFirst, PCSZ pszSecond);

// Our own extension. How the calling thread's file calls meet a symbolic
// link that stands in a file's own place. LINKS_FOLLOWED, the platform's
// rule and the start of every thread: the link is the file it names (a
// dangling one is not found). LINKS_AS_ENTRIES: the link is an entry of its
// own. Searches list it with FILE_LINK (never FILE_DIRECTORY, so a walk
// never enters it), its size the length of the path it holds and its own
// times, a dangling one too; DosQueryPathInfo and DosQueryPathIdentity
// describe the link itself; DosCopy makes a link holding the same path on
// the other side, never copying the file it names, and replaces a file or
// link there as it replaces any (kept in the Trash with DCPY_KEEPREPLACED);
// DosMove moves the link itself (between file systems of one drive a new
// link is made and the old one removed); DosDelete and DosTrash take the
// link, whatever it names. DosOpen and DosSetPathInfo never act on a link
// in either mode.
constexpr ULONG LINKS_FOLLOWED = 0;
constexpr ULONG LINKS_AS_ENTRIES = 1;
APIRET DosSetLinkMode(ULONG mode);

// Our own extension. The path the symbolic link pszLink holds, at most
// cbBuf bytes with its terminator; ERROR_INVALID_PARAMETER when the name is
// no link, ERROR_BUFFER_OVERFLOW when the path does not fit.
APIRET DosQueryLinkText(PCSZ pszLink, PCHAR pBuf, ULONG cbBuf);

// Our own extension. Which file pszPathName names, as its volume and file
// number: two names of one file give the same pair. In LINKS_AS_ENTRIES a
// link gives its own.
APIRET DosQueryPathIdentity(PCSZ pszPathName, ULONGLONG* pVolumeId, ULONGLONG* pFileId);

// Copy, move and delete.
APIRET DosCopy(PCSZ pszOld, PCSZ pszNew, ULONG option);
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);
APIRET DosDelete(PCSZ pszFile);
APIRET DosDeleteDir(PCSZ pszDir);
// Our own extension: deletes as DosDelete does, with its rules (files only,
// never a read-only one), but puts the file into the desktop's Trash of its
// own file system, from where the desktop's file manager can bring it back.
// ERROR_NO_TRASH when that file system has no Trash that may take it; the
// file then stays where it was, as after any other failure.
APIRET DosTrash(PCSZ pszFile);

// Our own extensions, for Copy and Move into a tree of directories
// (platform/dos/DirectoryCreation.cpp).
//
// What DosCreateDir keeps of a new directory's model until DosFinishDir:
// the model's exact times and its owner's rights. The fields are the
// layer's own; the caller only holds the record.
struct DIRSTAMP {
    LONGLONG lastAccessSeconds;
    LONG lastAccessNanoseconds;
    LONGLONG lastWriteSeconds;
    LONG lastWriteNanoseconds;
    ULONG ownerRights;
};
// Makes pszDirName a directory unless it is one already. When nothing is at
// that name, it is created in its parent (which must be there:
// ERROR_PATH_NOT_FOUND otherwise) like the directory pszModel, as a copied
// file is like its source: owner and group where they may be given,
// extended attributes, permissions; only its owner's rights wait, so that
// the run can put its files in. *pStamp receives what DosFinishDir gives it
// later, and *pfCreated is TRUE. A directory already there stays as it is
// (*pfCreated FALSE). Anything else in that place, a file, a device or a
// symbolic link (even one to a directory), is neither replaced nor
// followed: ERROR_ACCESS_DENIED. A new directory is written through to the
// disk with the copies, by DosResetBuffer(RESET_ALL_BUFFERS).
APIRET DosCreateDir(PCSZ pszDirName, PCSZ pszModel, DIRSTAMP* pStamp, BOOL* pfCreated);
// Gives a directory that DosCreateDir made its model's times and its
// owner's rights, once its files are in: each file written into a directory
// changes its last-write time.
APIRET DosFinishDir(PCSZ pszDirName, const DIRSTAMP* pStamp);

// Our own extension. Watches the copies the calling thread makes (DosCopy,
// and DosMove where it copies): the monitor is called with the bytes of the
// file in hand written so far, after every piece of at most 8 MiB; returning
// FALSE abandons that copy: its temporary file goes, the target stays as it
// was, and the call returns ERROR_INTERRUPT. A monitor may block (a paused
// run). The last call of a copy that goes through carries the file's size;
// holes of a sparse file count as written.
using PCOPYMONITOR = BOOL (*)(ULONGLONG bytesDone, PVOID context);
APIRET DosSetCopyMonitor(PCOPYMONITOR monitor, PVOID context);  // this thread; nullptr ends it

// Open files and their information.
APIRET DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
APIRET DosClose(HFILE hFile);
// Reads up to cbRead bytes at the file's position, which moves past them;
// *pcbActual is how many came (fewer may come), 0 only at the end of the
// file. A read that a signal cut short goes on.
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
// Writes what the file holds through to the disk before it returns. With
// RESET_ALL_BUFFERS: every copy this process put in place and has not
// written through yet (a copy under a new name is written through with the
// others at the end of a run, not one by one).
constexpr HFILE RESET_ALL_BUFFERS = 0xFFFF;
APIRET DosResetBuffer(HFILE hFile);
APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions);
