// The layer's own drive table. Drive C: is the host root "/"; further
// letters can be mapped onto host directories, at start from the setting
// TANDREL_DRIVES="D=/srv/data;E=/media/usb" (';' between entries, since a
// ':' can be part of a host path) or by these calls.
#pragma once

#include "PlatformTypes.h"

// Maps a drive letter (A-Z, either case) onto an existing host directory.
// A drive whose current directory no longer exists under the new root goes
// back to its root.
APIRET platformMapDrive(char letter, PCSZ hostDirectory);
// Removes a letter from the table. C: stays mapped onto "/".
APIRET platformUnmapDrive(char letter);
// The host path a platform path names, as the layer resolves it.
APIRET platformHostPath(PCSZ platformPath, char* hostPath, ULONG cbHostPath);
// Back to the start state: only C: on "/", current drive C:, every
// current directory at its root.
void platformResetDrives();
