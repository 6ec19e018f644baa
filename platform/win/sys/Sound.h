#pragma once
// Sounds and beeps. The machine has no audio output of its own: PlaySoundW and MessageBeep find
// what is to be played (a "WAVE" resource, a file, a system alias) and hand it to a replaceable
// sink. The default sink plays nothing; tests install their own to see what would be heard.

#include <functional>
#include <string>

#include "platform/win/Handles.h"

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_PURGE = 0x0040;
constexpr DWORD SND_APPLICATION = 0x0080;
constexpr DWORD SND_NOWAIT = 0x00002000;
constexpr DWORD SND_ALIAS = 0x00010000;
constexpr DWORD SND_ALIAS_ID = 0x00110000;
constexpr DWORD SND_FILENAME = 0x00020000;
constexpr DWORD SND_RESOURCE = 0x00040004;

// pszSound null, or SND_PURGE: stops what plays (TRUE). SND_RESOURCE: the "WAVE" resource of hmod
// (null: the program's module), by name or MAKEINTRESOURCE. SND_FILENAME: a file (Windows path).
// SND_ALIAS: a system sound name ("SystemAsterisk", "SystemDefault", "SystemExclamation",
// "SystemHand", "SystemQuestion", "SystemStart", "SystemExit", ".Default"). Without either flag an
// alias is tried, then a file. Bytes that are not a RIFF "WAVE" count as not found. A sound that is
// not found plays the default sound unless SND_NODEFAULT and returns FALSE. SND_MEMORY is not
// supported (FALSE). SND_NOSTOP fails while another sound plays asynchronously.
BOOL PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound);
inline BOOL PlaySound(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound) {
    return PlaySoundW(pszSound, hmod, fdwSound);
}

// uType: 0xFFFFFFFF (the simple beep), MB_OK, MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION,
// MB_ICONASTERISK. Always TRUE.
BOOL MessageBeep(UINT uType);

namespace platform {

struct SoundEvent {
    enum class Kind {
        Play, // a wave: bytes and name
        Stop, // stop what plays
        Beep, // MessageBeep: beepType
    } kind = Kind::Play;
    std::u16string name; // the resource name ("#id" for an id), the file's full path, the alias;
                         // "SystemDefault" for the default sound played instead of a missing one
    std::string bytes;   // the RIFF wave (empty for an alias)
    bool async = false;
    bool loop = false;
    UINT beepType = 0;
};

using SoundSink = std::function<void(const SoundEvent&)>;
// Installs the sink (null: the silent default) and returns the previous one.
SoundSink SetSoundSink(SoundSink sink);

} // namespace platform
