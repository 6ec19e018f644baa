/*
 * Builds full paths and splits or joins path parts by Windows rules, working on text alone; the
 * current folder is the one thing taken from outside. FullForm turns a path into a root and a list
 * of names, resolves the dots and joins the result for _wfullpath. Split and Make serve the
 * splitting and joining functions. Results are composed apart from the caller's buffer and copied
 * after the size checks, and failures are reported through errno.
 */
#include "platform/base/crt/WidePath.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/fs/PathMap.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool IsDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Empty names between repeated separators are dropped. Names are appended to the list and not
// cleared first, which lets FullForm add a relative path behind the current folder's names.
void SplitNames(std::u16string_view text, std::vector<std::u16string>& names) {
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && !IsSeparator(text[j])) {
            ++j;
        }
        if (j > i) {
            names.emplace_back(text.substr(i, j - i));
        }
        i = j + 1;
    }
}

// "Z:\a\b" -> root "Z:", names a, b; "\\srv\share\a" -> root "\\srv\share", names a.
void SplitAbsolute(std::u16string_view full, std::u16string& root, std::vector<std::u16string>& names) {
    if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
        std::vector<std::u16string> parts;
        SplitNames(full.substr(2), parts);
        root = u"\\\\";
        for (size_t i = 0; i < parts.size(); ++i) {
            // Server and share become part of the root, so a later ".." cannot remove them.
            if (i < 2) {
                root += (i == 0 ? u"" : u"\\") + parts[i];
            } else {
                names.push_back(parts[i]);
            }
        }
        return;
    }
    root = full.substr(0, 2);
    SplitNames(full.substr(2), names);
}

// The full form of a path by its text; false when it has no form (an empty UNC server name).
bool FullForm(std::u16string_view path, std::u16string& out) {
    std::u16string root;
    std::vector<std::u16string> names;
    std::u16string_view rest;
    const std::u16string current = platform::GetCurrentFolder();
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        std::vector<std::u16string> parts;
        SplitNames(path.substr(2), parts);
        if (parts.empty()) {
            return false;
        }
        SplitAbsolute(path, root, names);
    } else if (path.size() >= 2 && path[1] == u':' && IsDriveLetter(path[0])) {
        rest = path.substr(2);
        const bool sameDrive =
            platform::CompareNamesNoCase(path.substr(0, 1), std::u16string_view(current).substr(0, 1)) == 0;
        if (rest.empty() || !IsSeparator(rest[0])) {
            // Drive-relative: the current folder when it is on that drive, else the drive's root.
            if (sameDrive) {
                SplitAbsolute(current, root, names);
            }
        }
        // Still empty when the path starts at the drive's root or names another drive; the letter
        // then keeps the case the caller wrote.
        if (root.empty()) {
            root = path.substr(0, 2);
        }
        SplitNames(rest, names);
    } else {
        rest = path;
        SplitAbsolute(current, root, names);
        if (!rest.empty() && IsSeparator(rest[0])) {
            names.clear(); // rooted on the current drive
        }
        SplitNames(rest, names);
    }

    const bool trailing = !path.empty() && IsSeparator(path.back());
    std::vector<std::u16string> kept;
    for (size_t k = 0; k < names.size(); ++k) {
        std::u16string name = names[k];
        if (name == u".") {
            continue;
        }
        if (name == u"..") {
            // At the root there is nothing left to remove, so extra ".." names have no effect.
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        // Closing dots and spaces are cut from the last name only, and not when a separator
        // follows it. A name such as "..." becomes empty this way and is dropped.
        if (k + 1 == names.size() && !trailing) {
            while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) {
                name.pop_back();
            }
            if (name.empty()) {
                continue;
            }
        }
        kept.push_back(std::move(name));
    }
    out = root;
    out += u'\\';
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            out += u'\\';
        }
        out += kept[i];
    }
    // With no names left the root already ends in a separator, and a second one would double it.
    if (trailing && !kept.empty()) {
        out += u'\\';
    }
    return true;
}

// Views into the text given to Split, so that text must outlive them.
struct PathParts {
    std::u16string_view drive, dir, fname, ext;
};

// The parts joined in order give the input again. "Z:\a\b.tar.gz" splits into "Z:", "\a\", "b.tar"
// and ".gz".
PathParts Split(std::u16string_view p) {
    PathParts parts;
    if (p.size() >= 2 && p[1] == u':') {
        parts.drive = p.substr(0, 2);
        p.remove_prefix(2);
    }
    size_t lastSep = std::u16string_view::npos;
    for (size_t i = 0; i < p.size(); ++i) {
        if (IsSeparator(p[i])) {
            lastSep = i;
        }
    }
    if (lastSep != std::u16string_view::npos) {
        parts.dir = p.substr(0, lastSep + 1);
        p.remove_prefix(lastSep + 1);
    }
    // The folder is already removed, so a dot in a folder name is not taken for an extension. A
    // name like ".cfg" is all extension, with an empty fname.
    const size_t dot = p.rfind(u'.');
    if (dot != std::u16string_view::npos) {
        parts.ext = p.substr(dot);
        p = p.substr(0, dot);
    }
    parts.fname = p;
    return parts;
}

// Cuts a part that is too long without reporting it. The size counts the terminating zero and must
// be at least 1 when out is not null, or size - 1 wraps around.
void CopyCut(std::u16string_view part, char16_t* out, size_t size) {
    if (out == nullptr) {
        return;
    }
    const size_t n = part.size() < size ? part.size() : size - 1;
    part.copy(out, n);
    out[n] = u'\0';
}

// Supplies the punctuation the caller left out: "Z", "\a", "b" and "txt" give "Z:\a\b.txt". Only
// the first character of drive is used, so "Z" and "Z:" are equal.
std::u16string Make(const char16_t* drive, const char16_t* dir, const char16_t* fname, const char16_t* ext) {
    std::u16string out;
    if (drive != nullptr && *drive != u'\0') {
        out += drive[0];
        out += u':';
    }
    if (dir != nullptr && *dir != u'\0') {
        out += dir;
        if (!IsSeparator(out.back())) {
            out += u'\\';
        }
    }
    if (fname != nullptr) {
        out += fname;
    }
    if (ext != nullptr && *ext != u'\0') {
        if (*ext != u'.') {
            out += u'.';
        }
        out += ext;
    }
    return out;
}

} // namespace

char16_t* _wfullpath(char16_t* absPath, const char16_t* relPath, size_t maxLength) {
    std::u16string full;
    const std::u16string_view rel = relPath == nullptr ? std::u16string_view() : std::u16string_view(relPath);
    // Null and empty both stand for the current folder.
    if (rel.empty()) {
        full = platform::GetCurrentFolder();
    } else if (!FullForm(rel, full)) {
        errno = EINVAL;
        return nullptr;
    }
    if (absPath == nullptr) {
        // The buffer has room for at least _MAX_PATH units, even when the path is shorter. It
        // comes from malloc, the caller must release it with free, and maxLength plays no part
        // here.
        const size_t size = full.size() + 1 > _MAX_PATH ? full.size() + 1 : _MAX_PATH;
        absPath = static_cast<char16_t*>(std::malloc(size * sizeof(char16_t)));
        if (absPath == nullptr) {
            errno = ENOMEM;
            return nullptr;
        }
    } else if (full.size() + 1 > maxLength) {
        errno = ERANGE;
        return nullptr;
    }
    // The source text is no longer needed at this point, so absPath and relPath may be the same
    // buffer.
    full.copy(absPath, full.size());
    absPath[full.size()] = u'\0';
    return absPath;
}

void _wsplitpath(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname, char16_t* ext) {
    const PathParts parts = Split(path == nullptr ? std::u16string_view() : std::u16string_view(path));
    CopyCut(parts.drive, drive, _MAX_DRIVE);
    CopyCut(parts.dir, dir, _MAX_DIR);
    CopyCut(parts.fname, fname, _MAX_FNAME);
    CopyCut(parts.ext, ext, _MAX_EXT);
}

errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, size_t driveNumberOfElements, char16_t* dir,
                      size_t dirNumberOfElements, char16_t* fname, size_t nameNumberOfElements, char16_t* ext,
                      size_t extNumberOfElements) {
    struct Out {
        char16_t* buf;
        size_t size;
    };
    const Out outs[] = {{drive, driveNumberOfElements},
                        {dir, dirNumberOfElements},
                        {fname, nameNumberOfElements},
                        {ext, extNumberOfElements}};
    // Leaves each usable buffer as an empty string on failure, so no part of a result can be
    // mistaken for a whole one. A buffer with size 0 is not written to.
    auto clear = [&] {
        for (const Out& o : outs) {
            if (o.buf != nullptr && o.size > 0) {
                o.buf[0] = u'\0';
            }
        }
    };
    bool consistent = path != nullptr;
    for (const Out& o : outs) {
        // A buffer and its size must be given together or left out together: null with a size, or
        // a buffer with size 0, is an error.
        consistent = consistent && ((o.buf == nullptr) == (o.size == 0));
    }
    if (!consistent) {
        clear();
        errno = EINVAL;
        return EINVAL;
    }
    const PathParts parts = Split(path);
    const std::u16string_view values[] = {parts.drive, parts.dir, parts.fname, parts.ext};
    for (size_t i = 0; i < 4; ++i) {
        // Equal lengths fail too, because the terminating zero needs a place. Checking the four
        // parts before copying any means CopyCut below never has to cut.
        if (outs[i].buf != nullptr && values[i].size() >= outs[i].size) {
            clear();
            errno = ERANGE;
            return ERANGE;
        }
    }
    for (size_t i = 0; i < 4; ++i) {
        CopyCut(values[i], outs[i].buf, outs[i].size);
    }
    return 0;
}

void _wmakepath(char16_t* path, const char16_t* drive, const char16_t* dir, const char16_t* fname,
                const char16_t* ext) {
    // The buffer is taken to hold _MAX_PATH units. A longer result leaves an empty string, and
    // errno is the only sign of it.
    _wmakepath_s(path, _MAX_PATH, drive, dir, fname, ext);
}

errno_t _wmakepath_s(char16_t* path, size_t sizeInWords, const char16_t* drive, const char16_t* dir,
                     const char16_t* fname, const char16_t* ext) {
    if (path == nullptr || sizeInWords == 0) {
        errno = EINVAL;
        return EINVAL;
    }
    // Composed in a separate string before path is written, so the parts may point into the path
    // buffer itself.
    const std::u16string out = Make(drive, dir, fname, ext);
    if (out.size() + 1 > sizeInWords) {
        path[0] = u'\0';
        errno = ERANGE;
        return ERANGE;
    }
    out.copy(path, out.size());
    path[out.size()] = u'\0';
    return 0;
}
