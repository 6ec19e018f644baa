/*
 * Turns a sound request into a SoundEvent and hands it to the installed sink. PlaySoundW picks one
 * source by its flags, has FromResource, FromFile or Alias fill the event, and sends it through
 * Emit, as MessageBeep does. Emit also keeps g_asyncPlaying, which SND_NOSTOP consults; g_mutex
 * guards that flag and the sink.
 */
#include "platform/win/sys/Sound.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/base/crt/WideString.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/res/Resource.h"
#include "platform/base/sys/LastError.h"

namespace {

std::mutex g_mutex;
platform::SoundSink g_sink;
bool g_asyncPlaying = false; // an asynchronous sound was started and not stopped

// The sink is copied under the lock and called outside it, so it may itself play a sound or
// replace the sink without a deadlock. A synchronous Play clears g_asyncPlaying, while a Beep
// leaves it as it was.
void Emit(const platform::SoundEvent& e) {
    platform::SoundSink sink;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (e.kind == platform::SoundEvent::Kind::Stop) {
            g_asyncPlaying = false;
        } else if (e.kind == platform::SoundEvent::Kind::Play) {
            g_asyncPlaying = e.async;
        }
        sink = g_sink;
    }
    if (sink) {
        sink(e);
    }
}

const char16_t* const kAliases[] = {u"SystemAsterisk", u"SystemDefault", u"SystemExclamation", u"SystemHand",
                                    u"SystemQuestion", u"SystemStart",   u"SystemExit",        u".Default"};

// Matches without regard to case but returns the table's spelling, so "SYSTEMHAND" reaches the
// sink as "SystemHand".
const char16_t* Alias(LPCWSTR name) {
    for (const char16_t* a : kAliases) {
        if (_wcsicmp(a, name) == 0) {
            return a;
        }
    }
    return nullptr;
}

// The four bytes between the two tags are the RIFF size, which is not checked; 12 bytes are the
// least that hold both tags.
bool IsWave(const std::string& bytes) {
    return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0;
}

bool FromResource(LPCWSTR name, HMODULE hmod, platform::SoundEvent& e) {
    HRSRC res = FindResource(hmod, name, u"WAVE");
    if (res == nullptr) {
        return false;
    }
    const auto* data = static_cast<const char*>(LockResource(LoadResource(hmod, res)));
    if (data == nullptr) {
        return false;
    }
    e.bytes.assign(data, SizeofResource(hmod, res));
    if (IS_INTRESOURCE(name)) {
        e.name = u"#";
        // Here the pointer's value is the id and not an address, so it must not be read as a
        // string: id 101 gives "#101".
        const unsigned id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name));
        for (char c : std::to_string(id)) {
            e.name += static_cast<char16_t>(c);
        }
    } else {
        e.name = name;
    }
    return IsWave(e.bytes);
}

bool FromFile(LPCWSTR path, platform::SoundEvent& e) {
    platform::NativePath native;
    const DWORD lastError = GetLastError();
    const bool mapped = platform::ToNativePath(path, native);
    // Puts back the caller's last error, whatever the path mapping did to it.
    SetLastError(lastError);
    if (!mapped || !native.exists || native.isDirectory) {
        return false;
    }
    std::FILE* f = std::fopen(native.path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        e.bytes.append(buf, got);
    }
    std::fclose(f);
    e.name = platform::FromNativePath(native.path); // the name as it is on disk
    return IsWave(e.bytes);
}

} // namespace

BOOL PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound) {
    if (pszSound == nullptr || (fdwSound & SND_PURGE) != 0) {
        platform::SoundEvent stop;
        stop.kind = platform::SoundEvent::Kind::Stop;
        Emit(stop);
        return TRUE;
    }
    // SND_RESOURCE (0x00040004) contains the SND_MEMORY bit (0x0004), so a resource request must
    // be told apart before memory is refused.
    if ((fdwSound & SND_MEMORY) == SND_MEMORY && (fdwSound & SND_RESOURCE) != SND_RESOURCE) {
        return FALSE; // a wave in memory without its size
    }
    if ((fdwSound & SND_NOSTOP) != 0) {
        // The lock ends with this block, as Emit takes the same mutex later.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_asyncPlaying) {
            return FALSE;
        }
    }
    platform::SoundEvent e;
    e.async = (fdwSound & SND_ASYNC) != 0;
    e.loop = (fdwSound & SND_LOOP) != 0 && e.async;
    bool found = false;
    // Flags that share bits are compared whole and in this order: SND_ALIAS_ID (0x00110000)
    // includes SND_ALIAS (0x00010000) and would be taken for a name if tested after it.
    if ((fdwSound & SND_RESOURCE) == SND_RESOURCE) {
        found = FromResource(pszSound, hmod, e);
    } else if ((fdwSound & SND_ALIAS_ID) == SND_ALIAS_ID) {
        found = false; // alias ids are not numbered here
    } else if ((fdwSound & SND_ALIAS) != 0) {
        const char16_t* alias = Alias(pszSound);
        found = alias != nullptr;
        e.name = found ? alias : u"";
    } else if ((fdwSound & SND_FILENAME) != 0) {
        found = FromFile(pszSound, e);
    } else if (const char16_t* alias = Alias(pszSound)) {
        found = true;
        e.name = alias;
    } else {
        found = FromFile(pszSound, e);
    }
    if (!found) {
        if ((fdwSound & SND_NODEFAULT) == 0) {
            // A new event, because the failed lookup may have left bytes and a name in e; only
            // async carries over, so the default sound does not loop.
            platform::SoundEvent fallback;
            fallback.name = u"SystemDefault";
            fallback.async = e.async;
            Emit(fallback);
        }
        return FALSE;
    }
    Emit(e);
    return TRUE;
}

BOOL MessageBeep(UINT uType) {
    platform::SoundEvent e;
    e.kind = platform::SoundEvent::Kind::Beep;
    e.beepType = uType;
    e.async = true;
    Emit(e);
    return TRUE;
}

namespace platform {

SoundSink SetSoundSink(SoundSink sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A call already in Emit may still use its copy of the previous sink after this returns.
    SoundSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

} // namespace platform
