#include "pelmarlib/controls/CFileEditCtrl.h"

#include "platform/base/crt/WideString.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/FindFile.h"
#include "platform/base/fs/PathMap.h"

namespace fileedit {

bool IsValidMode(DWORD flags) {
    if ((flags & FEC_FOLDER) != 0) {
        return (flags & (FEC_FILEOPEN | FEC_FILESAVEAS)) == 0;
    }
    return ((flags & FEC_FILEOPEN) != 0) != ((flags & FEC_FILESAVEAS) != 0);
}

int AutoButtonWidth(int clientHeight) {
    return clientHeight * 8 / 10;
}

DotLayout LayoutDots(int width, int height) {
    DotLayout dots;
    dots.spacing = width / 4;
    dots.x = width / 2 - dots.spacing - (width % 4 == 0 ? 1 : 0);
    dots.size = width / 10;
    dots.y = height / 2 - dots.size / 2;
    return dots;
}

CString FullPath(LPCWSTR path) {
    TCHAR buffer[MAX_PATH];
    const DWORD n = ::GetFullPathName(path, MAX_PATH, buffer, nullptr);
    if (n == 0 || n >= MAX_PATH) {
        return CString(path);
    }
    return CString(buffer);
}

void SplitPath(LPCWSTR path, CString* drive, CString* dir, CString* name, CString* ext) {
    CString rest(path);
    CString d;
    if (rest.GetLength() >= 2 && rest[1] == u':') {
        d = rest.Left(2);
        rest = rest.Mid(2);
    }
    const int slash = rest.FindOneOf(u"\\/");
    int lastSlash = -1;
    for (int i = slash; i >= 0 && i < rest.GetLength(); ++i) {
        if (rest[i] == u'\\' || rest[i] == u'/') {
            lastSlash = i;
        }
    }
    const CString folder = rest.Left(lastSlash + 1);
    const CString file = rest.Mid(lastSlash + 1);
    const int dot = file.ReverseFind(u'.');
    if (drive != nullptr) {
        *drive = d;
    }
    if (dir != nullptr) {
        *dir = folder;
    }
    if (name != nullptr) {
        *name = dot < 0 ? file : file.Left(dot);
    }
    if (ext != nullptr) {
        *ext = dot < 0 ? CString() : file.Mid(dot);
    }
}

bool IsFolder(LPCWSTR path) {
    const DWORD attributes = ::GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsExistingFile(LPCWSTR path) {
    const DWORD attributes = ::GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

CString NearestExistingFolder(LPCWSTR path) {
    CString folder(path);
    for (;;) {
        // A bare drive stands for its root.
        const CString probe = folder.GetLength() == 2 && folder[1] == u':' ? folder + u"\\" : folder;
        if (!probe.IsEmpty() && IsFolder(probe)) {
            return probe[probe.GetLength() - 1] == u'\\' ? probe : probe + u"\\";
        }
        const int slash = folder.ReverseFind(u'\\');
        if (slash <= 0) {
            return CString();
        }
        folder = folder.Left(slash);
    }
}

bool IsShortcutPath(LPCWSTR path) {
    const CString text(path);
    if (text.GetLength() < 4) {
        return false;
    }
    const CString ext = text.Right(4);
    return ext.CompareNoCase(u".lnk") == 0 || ext.CompareNoCase(u".pif") == 0;
}

BOOL ResolveShortcut(CString&) {
    return FALSE;
}

CString JoinChosenPaths(const std::vector<CString>& paths) {
    CString text;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i == 0) {
            text = paths[0];
            continue;
        }
        CString name;
        CString ext;
        SplitPath(paths[i], nullptr, nullptr, &name, &ext);
        text += u"; ";
        text += name + ext;
    }
    return text;
}

CString JoinDroppedFiles(const std::vector<CString>& files) {
    if (files.empty()) {
        return CString();
    }
    CString drive;
    CString dir;
    SplitPath(files[0], &drive, &dir, nullptr, nullptr);
    const CString folder = drive + dir;
    CString text = files[0];
    for (size_t i = 1; i < files.size(); ++i) {
        CString file = files[i];
        if (!folder.IsEmpty() && file.GetLength() >= folder.GetLength() &&
            file.Left(folder.GetLength()).CompareNoCase(folder) == 0) {
            file = file.Mid(folder.GetLength());
        }
        text += u"; ";
        text += file;
    }
    return text;
}

namespace {

// The next entry at pos: leading ";" and blanks skipped, up to the next ";", trailing blanks cut.
// FALSE when no entry is left.
bool NextEntry(const CString& text, int& pos, CString& entry) {
    while (pos < text.GetLength() && (text[pos] == u';' || text[pos] == u' ')) {
        ++pos;
    }
    if (pos >= text.GetLength()) {
        return false;
    }
    int end = text.Find(u';', pos);
    if (end < 0) {
        end = text.GetLength();
    }
    entry = text.Mid(pos, end - pos);
    entry.TrimRight(u' ');
    pos = end;
    return true;
}

void AddPath(CString path, DWORD flags, const CString& prefix, CList<CString>& paths) {
    if ((flags & FEC_FILEOPEN) != 0 && (flags & FEC_NODEREFERENCELINKS) == 0 && IsShortcutPath(path)) {
        ResolveShortcut(path);
    }
    if (!prefix.IsEmpty() && path.GetLength() >= prefix.GetLength() &&
        path.Left(prefix.GetLength()).CompareNoCase(prefix) == 0) {
        path = path.Mid(prefix.GetLength());
    }
    paths.AddTail(path);
}

void ExpandName(const CString& name, DWORD flags, const CString& prefix, CList<CString>& paths) {
    if ((flags & FEC_WILDCARDS) == 0 || name.FindOneOf(u"*?") < 0) {
        AddPath(name, flags, prefix, paths);
        return;
    }
    const bool absolute = (name.GetLength() > 0 && name[0] == u'\\') || (name.GetLength() > 1 && name[1] == u':');
    const CString pattern = FullPath(absolute ? CString(name) : prefix + name);
    CString drive;
    CString dir;
    SplitPath(pattern, &drive, &dir, nullptr, nullptr);
    WIN32_FIND_DATA found{};
    HANDLE search = ::FindFirstFile(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        AddPath(drive + dir + found.cFileName, flags, prefix, paths);
        if ((flags & FEC_MULTIPLE) == 0) {
            break;
        }
    } while (::FindNextFile(search, &found));
    ::FindClose(search);
}

} // namespace

void ParsePaths(LPCWSTR text, DWORD flags, CString& prefix, CList<CString>& paths) {
    paths.RemoveAll();
    prefix.Empty();
    const CString all(text != nullptr ? text : u"");
    int pos = 0;
    CString entry;
    if (!NextEntry(all, pos, entry)) {
        return;
    }
    if ((flags & FEC_FOLDER) != 0) {
        CString folder = FullPath(entry);
        const bool slash = !folder.IsEmpty() && folder[folder.GetLength() - 1] == u'\\';
        if ((flags & FEC_TRAILINGSLASH) != 0) {
            if (!slash) {
                folder += u"\\";
            }
        } else if (slash && folder.GetLength() != 3) {
            folder = folder.Left(folder.GetLength() - 1);
        }
        paths.AddTail(folder);
        return;
    }
    CString drive;
    CString dir;
    CString name;
    CString ext;
    SplitPath(entry, &drive, &dir, &name, &ext);
    prefix = drive + dir;
    ExpandName(name + ext, flags, prefix, paths);
    if ((flags & FEC_MULTIPLE) == 0) {
        return;
    }
    while (NextEntry(all, pos, entry)) {
        ExpandName(entry, flags, prefix, paths);
    }
}

CString CompletePath(const CString& prefix, const CString& path, DWORD flags) {
    // A path outside the prefix (an absolute pattern's match) already names its folder.
    const bool absolute = (path.GetLength() > 0 && path[0] == u'\\') || (path.GetLength() > 1 && path[1] == u':');
    CString full = FullPath(absolute ? path : prefix + path);
    if ((flags & FEC_FILEOPEN) != 0 && (flags & FEC_NODEREFERENCELINKS) == 0 && IsShortcutPath(full)) {
        ResolveShortcut(full);
    }
    return full;
}

} // namespace fileedit
