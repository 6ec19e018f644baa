#pragma once
// The C run-time's path functions over char16_t (TCHAR) text: _wfullpath, _wsplitpath(_s) and
// _wmakepath(_s). They work on the text of Windows-form paths alone, any drive letter and UNC
// names included; nothing is looked up on disk. Relative paths start at the layer's current folder.

#include "platform/base/Types.h"

typedef int errno_t;

// Buffer sizes in characters, terminator included.
constexpr size_t _MAX_PATH = 260;
constexpr size_t _MAX_DRIVE = 3;
constexpr size_t _MAX_DIR = 256;
constexpr size_t _MAX_FNAME = 256;
constexpr size_t _MAX_EXT = 256;

// The absolute form of relPath (the current folder for null or empty): backslashes only, "." and
// ".." applied (never above the drive or the share), the last name's trailing dots and blanks
// dropped, a trailing separator kept. Into absPath of maxLength characters, or, for a null absPath,
// into a block of malloc (at least _MAX_PATH characters; the caller frees it). Null when it does
// not fit (errno ERANGE) or relPath cannot be made absolute (errno EINVAL).
char16_t* _wfullpath(char16_t* absPath, const char16_t* relPath, size_t maxLength);

// Drive ("C:"), folder (up to the last separator, with it), name and extension (from the last dot
// of the name, with it). A null destination is skipped. _wsplitpath cuts each part to its _MAX_*
// size; _wsplitpath_s fails with EINVAL for a null path or a destination whose pointer and size
// disagree, and with ERANGE for a part that does not fit, emptying every destination then.
void _wsplitpath(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname, char16_t* ext);
errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, size_t driveNumberOfElements, char16_t* dir,
                      size_t dirNumberOfElements, char16_t* fname, size_t nameNumberOfElements, char16_t* ext,
                      size_t extNumberOfElements);

// The reverse: the drive letter with ":", the folder with a backslash added when it has none at
// its end, the name, and the extension with a dot added when it has none at its start. Null or
// empty parts are left out. _wmakepath assumes _MAX_PATH characters; _wmakepath_s fails with
// EINVAL for a null path and ERANGE when the result does not fit (the path is emptied then).
void _wmakepath(char16_t* path, const char16_t* drive, const char16_t* dir, const char16_t* fname,
                const char16_t* ext);
errno_t _wmakepath_s(char16_t* path, size_t sizeInWords, const char16_t* drive, const char16_t* dir,
                     const char16_t* fname, const char16_t* ext);

#define _tfullpath _wfullpath
#define _tsplitpath _wsplitpath
#define _tsplitpath_s _wsplitpath_s
#define _tmakepath _wmakepath
#define _tmakepath_s _wmakepath_s
